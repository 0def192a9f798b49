import { describe, expect, it } from "vitest";
import { paperText } from "./paperText";

const C0 = Array.from({ length: 0x20 }, (_, i) => String.fromCharCode(i)).filter((c) => !"\t\n\v\f\r".includes(c));
const C1 = Array.from({ length: 0x20 }, (_, i) => String.fromCharCode(0x80 + i)).filter((c) => c !== "\u0085");

const CASES: [string, unknown, string][] = [
  ...C0.map((c): [string, unknown, string] => [`C0 ${c.charCodeAt(0).toString(16)}`, `a${c}b`, "ab"]),
  ...C1.map((c): [string, unknown, string] => [`C1 ${c.charCodeAt(0).toString(16)}`, `a${c}b`, "ab"]),
  ["DEL", "a\x7fb", "ab"],
  ["drawer pulse, double size and cut", "no onions\x1bp0\x19x\x1d!\x77HACKED\x1dV1", "no onionsp0x!wHACKEDV1"],
  ["initialise and code table", "\x1b@\x1bt\x10Soup", "@tSoup"],
  ["line feed inside a field", "no\nonions", "no onions"],
  ["carriage return, tab, form and vertical feed", "a\r\n\tb\fc\vd", "a b c d"],
  ["next line and line or paragraph separators", "a\u0085b\u2028c\u2029d", "a b c d"],
  ["right-to-left override", "abc\u202edcba", "abcdcba"],
  ["every embedding, override and isolate", "\u202a\u202b\u202c\u202d\u2066\u2067\u2068\u2069x", "x"],
  ["direction marks", "\u200e\u200f\u061cx", "x"],
  ["zero-width space, joiners, word joiner and byte-order mark", "a\u200bb\u200cc\u200dd\u2060e\ufefff", "abcdef"],
  ["combining marks", "Cafe\u0301 nin\u0303o", "Cafe\u0301 nin\u0303o"],
  ["CJK", "牛肉麺 ラーメン 비빔밥", "牛肉麺 ラーメン 비빔밥"],
  ["emoji", "Pizza 🍕🔥", "Pizza 🍕🔥"],
  ["accented Latin, Greek, Arabic, Hebrew", "Crème brûlée Σουβλάκι شاورما פלאפל", "Crème brûlée Σουβλάκι شاورما פלאפל"],
  ["no-break space and printable Latin-1", "10\u00a0€ ¼ ©", "10\u00a0€ ¼ ©"],
  ["numbers", 7, "7"],
  ["absent", null, ""],
];

describe("paper-safe text", () => {
  it.each(CASES)("%s", (_name, input, expected) => {
    expect(paperText(input)).toBe(expected);
  });
});
