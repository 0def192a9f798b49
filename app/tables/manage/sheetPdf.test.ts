import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { dinerLink } from "../model/dinerLink";
import { sheetsPdf } from "./sheetPdf";

const dir = mkdtempSync(path.join(tmpdir(), "vorel-sheet-"));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

async function render(tables: { table_number: string; link: string }[], name: string) {
  const pdf = path.join(dir, `${name}.pdf`);
  writeFileSync(pdf, Buffer.from(await sheetsPdf(tables)));
  execFileSync("pdftoppm", ["-r", "72", "-png", pdf, path.join(dir, name)]);
  const pages = readdirSync(dir).filter((f) => f.startsWith(`${name}-`) && f.endsWith(".png")).sort();
  return {
    text: execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8" }),
    codes: pages.map((page) => execFileSync("zbarimg", ["--raw", "-q", path.join(dir, page)], { encoding: "utf8" }).trim()),
  };
}

// Rendering and decoding shell out to poppler and zbar, which take seconds on a busy machine.
describe("printable QR sheets", { timeout: 60_000 }, () => {
  it("draws one A4 page whose code reads back as the table's diner link", async () => {
    const link = dinerLink("http://127.0.0.1:54321/diner/", "VRk7Pq2mZx");
    const { text, codes } = await render([{ table_number: "12", link }], "single");
    expect(codes).toEqual([link]);
    expect(text).toContain("Vorel Order");
    expect(text).toContain("Table 12");
    expect(text).toContain("Scan to view menu and order");
    expect(text).toContain("Powered by Dantro");
  });

  it("puts every table's sheet in one document, a page each", async () => {
    const tables = ["1", "Bar 3"].map((n, i) => ({ table_number: n, link: dinerLink("https://order.example.com", `VRtable000${i}`) }));
    const { codes, text } = await render(tables, "all");
    expect(codes).toEqual(tables.map((t) => t.link));
    expect(text).toContain("Table Bar 3");
  });
});
