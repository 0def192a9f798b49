import { backendClient } from "../../core/backend";

const BUCKET = "merchant-images";
const MAX_BYTES = 1_048_576;
const MAX_IMAGES = 200;

/** A picture and its small copy count as one picture of the quota. */
const pictureOf = (name: string) => name.replace(/_small$/, "");

/** Uploads a prepared image under the merchant's folder, within the size limit and the store's picture quota. */
async function uploadImage(file: Blob, merchantId: string, name: string): Promise<{ url?: string; error?: string }> {
  if (file.size > MAX_BYTES) {
    return { error: `Image too large (${(file.size / MAX_BYTES).toFixed(2)} MB). Maximum allowed size is 1 MB.` };
  }
  const bucket = backendClient.storage.from(BUCKET);
  const listing = await bucket.list(merchantId, { limit: 2 * MAX_IMAGES + 1 });
  if (!listing.error && listing.data) {
    const pictures = new Set(listing.data.map((o) => pictureOf(o.name)));
    if (!pictures.has(pictureOf(name)) && pictures.size >= MAX_IMAGES) return { error: `Image quota exceeded (max ${MAX_IMAGES} images per merchant)` };
  }
  const path = `${merchantId}/${name}`;
  const { error } = await bucket.upload(path, file, { upsert: true, contentType: file.type, cacheControl: "3600" });
  if (error) return { error: error.message };
  return { url: bucket.getPublicUrl(path).data.publicUrl };
}

export const uploadMerchantImage = (file: Blob, kind: "logo" | "cover", merchantId: string) =>
  uploadImage(file, merchantId, `${kind}_${merchantId}`);

export const uploadItemImage = (file: Blob, itemId: string, merchantId: string) =>
  uploadImage(file, merchantId, `item_${itemId}`);

/** The item's small picture, kept beside the large one. */
export const uploadItemThumbnail = (file: Blob, itemId: string, merchantId: string) =>
  uploadImage(file, merchantId, `item_${itemId}_small`);
