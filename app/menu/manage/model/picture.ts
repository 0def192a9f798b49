/**
 * The picture fields an item save writes. Without a picture both copies are cleared: the menu card
 * shows the small copy first, so leaving it would keep showing the removed picture.
 */
export const pictureFields = (largeUrl: string) =>
  largeUrl ? { image_large_url: largeUrl } : { image_large_url: "", image_small_url: "" };
