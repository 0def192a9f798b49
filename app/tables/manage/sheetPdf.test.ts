import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { dinerLink } from "../model/dinerLink";
import { sheetsFile, sheetsPdf, type SheetStore } from "./sheetPdf";
import { callLanguages, scanCall, standardFontDraws } from "./sheetStore";

const dir = mkdtempSync(path.join(tmpdir(), "vorel-sheet-"));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

const STORE: SheetStore = {
  name: { text: "Bistrot Lumière" },
  calls: [{ text: scanCall("fr-FR") }, { text: scanCall("en-US") }],
};

async function render(tables: { table_number: string; link: string }[], name: string, store = STORE) {
  const pdf = path.join(dir, `${name}.pdf`);
  const bytes = Buffer.from(sheetsPdf(store, tables));
  writeFileSync(pdf, bytes);
  execFileSync("pdftoppm", ["-r", "72", "-png", pdf, path.join(dir, name)]);
  const pages = readdirSync(dir).filter((f) => f.startsWith(`${name}-`) && f.endsWith(".png")).sort();
  return {
    size: bytes.length,
    text: execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8" }),
    codes: pages.map((page) => execFileSync("zbarimg", ["--raw", "-q", path.join(dir, page)], { encoding: "utf8" }).trim()),
  };
}

// Rendering and decoding shell out to poppler and zbar, which take seconds on a busy machine.
describe("printable QR sheets", { timeout: 60_000 }, () => {
  it("draws one A4 page with the store's name and calls, whose drawn code reads back as the table's diner link", async () => {
    const link = dinerLink("http://127.0.0.1:54321/diner/", "VRk7Pq2mZx");
    const { text, codes, size } = await render([{ table_number: "12", link }], "single");
    expect(codes).toEqual([link]);
    for (const line of ["Bistrot Lumière", "Table 12", "Scannez pour voir le menu et commander", "Scan to view menu and order", "Powered by Dantro"]) {
      expect(text).toContain(line);
    }
    expect(size).toBeLessThan(20_000);
  });

  it("puts 21 tables in one small document, a page each, without doubling a table's own prefix", async () => {
    const numbers = ["Table 1", "Bar 3", ...Array.from({ length: 19 }, (_, i) => String(i + 2))];
    const tables = numbers.map((n, i) => ({ table_number: n, link: dinerLink("https://order.example.com", `VRtable${String(i).padStart(3, "0")}`) }));
    const { codes, text, size } = await render(tables, "all");
    expect(codes).toEqual(tables.map((t) => t.link));
    expect(text).toContain("Table Bar 3");
    expect(text).not.toContain("Table Table 1");
    expect(size).toBeLessThan(100_000);
  });

  it("names the file of one table after it and the file of several after all", () => {
    const table = { table_number: "12", link: "https://order.example.com/t/VRx" };
    expect(sheetsFile(STORE, [table]).fileName).toBe("Table_12_QRCode.pdf");
    expect(sheetsFile(STORE, [table, table]).fileName).toBe("Tables_QRCodes.pdf");
  });
});

describe("the call to scan", () => {
  it.each([
    [{ default_language_code: "fr-FR", supported_languages: ["en-US", "fr-FR", "zh-CN"] }, ["fr-FR", "en-US", "zh-CN"]],
    [{ default_language_code: "xx-XX", supported_languages: [] }, ["en-US"]],
    [null, ["en-US"]],
    [{ default_language_code: "en-US", supported_languages: ["zh-CN", "fr-FR", "es-ES", "ja-JP", "ko-KR"] }, ["en-US", "zh-CN", "fr-FR", "es-ES"]],
  ])("in the store's languages: %j", (merchant, expected) => {
    expect(callLanguages(merchant)).toEqual(expected);
  });

  it("is drawn as text where the standard font has the letters, else as a picture", () => {
    expect(standardFontDraws(scanCall("es-ES"))).toBe(true);
    expect(standardFontDraws("Café Noël – 5 €")).toBe(true);
    expect(standardFontDraws(scanCall("zh-CN"))).toBe(false);
    expect(standardFontDraws(scanCall("vi-VN"))).toBe(false);
  });
});
