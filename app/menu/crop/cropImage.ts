// Turning the chosen square of a picture into the uploaded JPEG: at most 900 × 900, shrunk by halves
// so the smoothing of each step stays sharp.
import { untagJpeg } from "./untagJpeg";

export const MAX_SIDE = 900;
/** The item record's small picture (`image_small_url`), for lists and the diners' menu. */
export const SMALL_SIDE = 300;
export const JPEG_QUALITY = 0.92;

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Size {
  width: number;
  height: number;
}

/** The first selection on a picture shown at w × h: a centred square, 90 % of the width or the full height. */
export function initialSelection(w: number, h: number): Rect {
  let side = w * 0.9;
  if (side > h) side = h;
  return { x: (w - side) / 2, y: (h - side) / 2, width: side, height: side };
}

/** The sizes drawn in turn to bring `source` within `maxSide` (none when it already fits). */
export function fitSteps(source: Size, maxSide = MAX_SIDE): Size[] {
  if (source.width <= maxSide && source.height <= maxSide) return [];
  const scale = Math.min(maxSide / source.width, maxSide / source.height);
  const target = { width: Math.max(1, Math.round(source.width * scale)), height: Math.max(1, Math.round(source.height * scale)) };
  const steps: Size[] = [];
  let current = source;
  while (current.width !== target.width || current.height !== target.height) {
    current = {
      width: Math.max(Math.ceil(current.width / 2), target.width),
      height: Math.max(Math.ceil(current.height / 2), target.height),
    };
    steps.push(current);
  }
  return steps;
}

/** The selection, in displayed pixels, as a rectangle of the picture's own pixels. */
export function naturalRect(selection: Rect, displayed: Size, natural: Size): Rect {
  const sx = natural.width / displayed.width;
  const sy = natural.height / displayed.height;
  return { x: selection.x * sx, y: selection.y * sy, width: selection.width * sx, height: selection.height * sy };
}

function surface(size: Size): [HTMLCanvasElement, CanvasRenderingContext2D] | null {
  const canvas = document.createElement("canvas");
  canvas.width = Math.max(1, Math.round(size.width));
  canvas.height = Math.max(1, Math.round(size.height));
  const context = canvas.getContext("2d");
  if (!context) return null;
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = "high";
  return [canvas, context];
}

async function toJpeg(canvas: HTMLCanvasElement): Promise<Blob | null> {
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/jpeg", JPEG_QUALITY));
  return blob && new Blob([untagJpeg(new Uint8Array(await blob.arrayBuffer()))], { type: "image/jpeg" });
}

function shrunk(canvas: HTMLCanvasElement, maxSide: number): HTMLCanvasElement | null {
  let current = canvas;
  for (const step of fitSteps({ width: canvas.width, height: canvas.height }, maxSide)) {
    const next = surface(step);
    if (!next) return null;
    next[1].drawImage(current, 0, 0, next[0].width, next[0].height);
    current = next[0];
  }
  return current;
}

export interface CropResult {
  file: File;
  small: File;
}

/** The cropped JPEG and its small copy, or null when there is no drawing surface or encoding fails. */
export async function cropToFiles(image: HTMLImageElement, selection: Rect, displayed: Size): Promise<CropResult | null> {
  const natural = naturalRect(selection, displayed, { width: image.naturalWidth, height: image.naturalHeight });
  // The displayed size is rounded to whole pixels, so the two scale factors differ slightly; the
  // selection is a square, and so is the picture made from it.
  const side = Math.min(natural.width, natural.height);
  const source = { ...natural, width: side, height: side };
  const first = surface(source);
  if (!first) return null;
  first[1].drawImage(image, source.x, source.y, source.width, source.height, 0, 0, first[0].width, first[0].height);
  const large = shrunk(first[0], MAX_SIDE);
  const small = large && shrunk(large, SMALL_SIDE);
  if (!large || !small) return null;
  const [largeBlob, smallBlob] = await Promise.all([toJpeg(large), toJpeg(small)]);
  if (!largeBlob || !smallBlob) return null;
  return {
    file: new File([largeBlob], "cropped_image.jpg", { type: "image/jpeg" }),
    small: new File([smallBlob], "cropped_image_small.jpg", { type: "image/jpeg" }),
  };
}
