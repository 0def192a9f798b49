import { describe, expect, it } from "vitest";
import { untagJpeg } from "./untagJpeg";

const segment = (marker: number, body: string) => [0xff, marker, 0, body.length + 2, ...Array.from(body, (c) => c.charCodeAt(0))];
const SOI = [0xff, 0xd8];
const JFIF = segment(0xe0, "JFIF\0");
const ICC = segment(0xe2, "ICC_PROFILE\0\x01\x01rgb");
const MPF = segment(0xe2, "MPF\0data");
const QUANT = segment(0xdb, "\0qq");
// The scan's entropy-coded data may hold any byte, markers' look-alikes included.
const SCAN = [...segment(0xda, "\x01\x01\0"), 0xe2, 0xff, 0x00, 0x12, 0xff, 0xd9];
const bytes = (...parts: number[][]) => new Uint8Array(parts.flat());

describe("untagJpeg", () => {
  it.each([
    ["drops the colour profile and keeps the rest in order", bytes(SOI, JFIF, ICC, QUANT, SCAN), bytes(SOI, JFIF, QUANT, SCAN)],
    ["keeps a file with no profile as it is", bytes(SOI, JFIF, QUANT, SCAN), bytes(SOI, JFIF, QUANT, SCAN)],
    ["keeps another APP2 segment", bytes(SOI, MPF, QUANT, SCAN), bytes(SOI, MPF, QUANT, SCAN)],
    ["leaves a segment running past the end untouched", bytes(SOI, ICC.slice(0, 8)), bytes(SOI, ICC.slice(0, 8))],
    ["leaves a file with no image data untouched", bytes(SOI, JFIF, ICC), bytes(SOI, JFIF, ICC)],
    ["leaves what is not a JPEG untouched", bytes([0x89, 0x50, 0x4e, 0x47], ICC), bytes([0x89, 0x50, 0x4e, 0x47], ICC)],
  ])("%s", (_name, input, expected) => {
    expect(Array.from(untagJpeg(input))).toEqual(Array.from(expected));
  });
});
