// A canvas paints in sRGB, and its JPEG encoder still tags the file with an sRGB colour profile. Every
// browser already reads an untagged JPEG as sRGB, so the tag changes nothing on screen, yet WebKit builds
// a colour transform for each tagged picture it decodes: a menu of 30 new pictures per category then
// stalls for hundreds of milliseconds.

const SOI = 0xd8;
const SOS = 0xda;
const APP2 = 0xe2;
const ICC_NAME = "ICC_PROFILE\0";

type Bytes = Uint8Array<ArrayBuffer>;

function namesIccProfile(bytes: Bytes, start: number): boolean {
  for (let i = 0; i < ICC_NAME.length; i++) if (bytes[start + i] !== ICC_NAME.charCodeAt(i)) return false;
  return true;
}

/**
 * The JPEG without its colour-profile segments; anything it cannot read to the start of the image data
 * comes back unchanged, so a file it does not understand is never damaged.
 */
export function untagJpeg(bytes: Bytes): Bytes {
  if (bytes[0] !== 0xff || bytes[1] !== SOI) return bytes;
  const kept: Bytes[] = [bytes.subarray(0, 2)];
  let at = 2;
  while (at + 4 <= bytes.length && bytes[at] === 0xff) {
    const marker = bytes[at + 1] ?? 0;
    if (marker < 0xc0 || marker === 0xff) return bytes;
    if (marker === SOS) {
      kept.push(bytes.subarray(at));
      return concat(kept);
    }
    const end = at + 2 + (((bytes[at + 2] ?? 0) << 8) | (bytes[at + 3] ?? 0));
    if (end > bytes.length) return bytes;
    if (!(marker === APP2 && namesIccProfile(bytes, at + 4))) kept.push(bytes.subarray(at, end));
    at = end;
  }
  return bytes;
}

function concat(parts: Bytes[]): Bytes {
  const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}
