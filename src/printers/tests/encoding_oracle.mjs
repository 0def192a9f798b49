// Checks the native encoders against an independent implementation of the Encoding Standard: the
// TextDecoder of a real Chromium. Node's own TextDecoder cannot serve here: the Node on these machines
// decodes windows-1252 as Latin-1 and EUC-KR and Big5 with tables of its own, so it rejects correct bytes.
//
// usage: node encoding_oracle.mjs PATH-TO-vorel_encoding_table_dump
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";

const require = createRequire(fileURLToPath(new URL("../../../package.json", import.meta.url)));
const { chromium } = require("playwright-core");

const TABLE_ENCODINGS = [
  "IBM866", "ISO-8859-2", "ISO-8859-3", "ISO-8859-4", "ISO-8859-5", "ISO-8859-6", "ISO-8859-7", "ISO-8859-8",
  "ISO-8859-8-I", "ISO-8859-10", "ISO-8859-13", "ISO-8859-14", "ISO-8859-15", "ISO-8859-16", "KOI8-R", "KOI8-U",
  "macintosh", "windows-874", "windows-1250", "windows-1251", "windows-1252", "windows-1253", "windows-1254",
  "windows-1255", "windows-1256", "windows-1257", "windows-1258", "x-mac-cyrillic", "GBK", "Big5", "EUC-JP",
  "Shift_JIS", "EUC-KR",
];
const OTHER_ENCODINGS = ["gb18030", "ISO-2022-JP", "x-user-defined"];
const dump = process.argv[2];

function readDump(args) {
  const sections = {};
  let current;
  for (const line of execFileSync(dump, args, { maxBuffer: 1 << 28, encoding: "latin1" }).split("\n")) {
    if (line.startsWith("= ")) sections[(current = line.slice(2))] = [];
    else if (line) {
      const [cp, hex] = line.split(" ");
      sections[current].push([parseInt(cp, 16), hex.toLowerCase()]);
    }
  }
  return sections;
}

// Runs inside the page: every mapped code point must decode back to itself, and for table encodings the
// mapping must be exactly the inverse of the decoder's index as the Standard's encoders use it.
function checkInPage({ labels, sections, tableEncodings }) {
  const failures = [];
  const fail = (what) => failures.length < 60 && failures.push(what);
  for (const [label, encoding] of labels) {
    let got;
    try { got = new TextDecoder(label).encoding; } catch { got = "replacement"; }
    if (got !== encoding.toLowerCase()) fail(`label ${label}: ${got}, expected ${encoding}`);
  }
  const bytesOf = (hex) => Uint8Array.from(hex.match(/../g).map((h) => parseInt(h, 16)));
  // The Standard's encoders map these without the decoder mapping them back.
  const encoderOnly = { "EUC-JP": [0xa5, 0x203e, 0x2212], Shift_JIS: [0xa5, 0x203e, 0x2212], "ISO-2022-JP": [0x2212] };
  for (const [encoding, entries] of Object.entries(sections)) {
    const decoder = new TextDecoder(encoding);
    const skip = new Set(encoderOnly[encoding] ?? []);
    for (const [cp, hex] of entries) {
      if (skip.has(cp) || (encoding === "ISO-2022-JP" && cp >= 0xff61 && cp <= 0xff9f)) continue;
      // Chromium keeps ISO-2022-JP's escape state from one decode call to the next.
      const text = (encoding === "ISO-2022-JP" ? new TextDecoder(encoding) : decoder).decode(bytesOf(hex));
      if (text !== String.fromCodePoint(cp)) fail(`${encoding}: U+${cp.toString(16)} -> ${hex} decodes to ${escape(text)}`);
    }
    if (!tableEncodings.includes(encoding)) continue;
    const expected = new Map();
    const lastPointer = new Set([0x2550, 0x255e, 0x2561, 0x256a, 0x5341, 0x5345]);
    const record = (bytes) => {
      const text = decoder.decode(Uint8Array.from(bytes));
      const cp = text.codePointAt(0);
      if (text === "\ufffd" || cp < 0x80 || [...text].length !== 1) return;
      const hex = bytes.map((b) => b.toString(16).padStart(2, "0")).join("");
      if (!expected.has(cp) || (encoding === "Big5" && lastPointer.has(cp))) expected.set(cp, hex);
    };
    const multiByte = entries.some(([, hex]) => hex.length > 2);
    const excludedLead = (lead) =>
      (encoding === "Big5" && lead < 0xa1) || (encoding === "EUC-JP" && lead === 0x8f) ||
      (encoding === "Shift_JIS" && (lead === 0xed || lead === 0xee));
    for (let lead = 0x80; lead <= 0xff; lead++) {
      record([lead]);
      if (multiByte && !excludedLead(lead)) for (let trail = 0x40; trail <= 0xfe; trail++) record([lead, trail]);
    }
    const actual = new Map(entries);
    for (const [cp, hex] of expected) {
      if (actual.get(cp) !== hex) fail(`${encoding}: U+${cp.toString(16)} should be ${hex}, is ${actual.get(cp) ?? "unmapped"}`);
    }
    for (const [cp, hex] of actual) {
      if (!expected.has(cp) && !skip.has(cp)) fail(`${encoding}: U+${cp.toString(16)} -> ${hex} is not in the index`);
    }
  }
  return failures;
}

const labels = execFileSync(dump, ["--labels"], { encoding: "utf8" }).trim().split("\n").map((l) => l.split(" "));
const sections = readDump([...TABLE_ENCODINGS, ...OTHER_ENCODINGS]);
const profile = mkdtempSync(join(tmpdir(), "vorel-oracle-"));
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync"],
});
try {
  const page = await browser.newPage();
  const failures = await page.evaluate(checkInPage, { labels, sections, tableEncodings: TABLE_ENCODINGS });
  const counted = Object.entries(sections).map(([e, entries]) => `${e} ${entries.length}`).join(", ");
  if (failures.length) {
    console.error(`${failures.length}+ mismatches:\n${failures.join("\n")}`);
    process.exitCode = 1;
  } else {
    console.log(`${labels.length} labels and the mapped code points of ${counted} agree with Chromium's decoders`);
  }
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
