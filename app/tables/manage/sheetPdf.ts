import { jsPDF } from "jspdf";
import QRCode from "qrcode";
import { sheetFileName } from "../model/sheetName";
import { tableLabel } from "../../core";

export interface SheetTable {
  table_number: string;
  link: string;
}

/** A small prepared picture (a logo, or a line in a script the PDF's standard fonts cannot draw). */
export interface SheetPicture {
  dataUrl: string;
  format: "PNG" | "JPEG";
  /** Width over height. */
  aspect: number;
}

/** A line of the sheet: text in the standard font, or its picture when that font lacks its letters. */
export type SheetLine = { text: string } | { picture: SheetPicture };

/** What every sheet of a store shows beside its table. */
export interface SheetStore {
  name: SheetLine;
  logo?: SheetPicture | null;
  /** The call to scan, one line per store language, the diners' default first. */
  calls: readonly SheetLine[];
}

const PAGE_WIDTH = 210;
const CENTRE = PAGE_WIDTH / 2;
const QR_SIZE_MM = 100;
const QR_MARGIN_MODULES = 2;

/** The code as filled squares, runs of dark modules merged, so a page stays a few kilobytes. */
function drawQr(doc: jsPDF, text: string, x: number, y: number, size: number): void {
  const { modules } = QRCode.create(text, { errorCorrectionLevel: "M" });
  const count = modules.size + 2 * QR_MARGIN_MODULES;
  const step = size / count;
  // A hair of overlap keeps renderers from drawing seams between neighbouring squares.
  const bleed = step * 0.02;
  doc.setFillColor(255, 255, 255);
  doc.rect(x, y, size, size, "F");
  doc.setFillColor(0, 0, 0);
  for (let row = 0; row < modules.size; row++) {
    let run = -1;
    for (let col = 0; col <= modules.size; col++) {
      const dark = col < modules.size && modules.get(row, col);
      if (dark && run < 0) run = col;
      if (!dark && run >= 0) {
        const left = x + (run + QR_MARGIN_MODULES) * step;
        const top = y + (row + QR_MARGIN_MODULES) * step;
        doc.rect(left, top, (col - run) * step + bleed, step + bleed, "F");
        run = -1;
      }
    }
  }
}

/** Draws a line centred at the baseline `y` (text) or with its picture's top at `y - height`. */
function drawLine(doc: jsPDF, line: SheetLine, y: number, pictureHeight: number): void {
  if ("text" in line) {
    doc.text(line.text, CENTRE, y, { align: "center" });
    return;
  }
  const width = Math.min(PAGE_WIDTH - 20, pictureHeight * line.picture.aspect);
  const height = width / line.picture.aspect;
  doc.addImage(line.picture.dataUrl, line.picture.format, CENTRE - width / 2, y - height, width, height);
}

/** One A4 page for a table: the store's logo and name, the table, the code diners scan and the call to scan. */
function drawSheet(doc: jsPDF, store: SheetStore, table: SheetTable): void {
  doc.setFillColor(245, 245, 247);
  doc.rect(0, 0, PAGE_WIDTH, 40, "F");
  let nameX = CENTRE;
  if (store.logo) {
    const height = 26;
    const width = Math.min(40, height * store.logo.aspect);
    doc.addImage(store.logo.dataUrl, store.logo.format, 12, 7, width, width / store.logo.aspect);
    nameX = CENTRE + 12;
  }
  doc.setFont("helvetica", "bold");
  doc.setFontSize(26);
  doc.setTextColor(29, 29, 31);
  if ("text" in store.name) doc.text(store.name.text, nameX, 24, { align: "center", maxWidth: PAGE_WIDTH - 80 });
  else drawLine(doc, store.name, 30, 12);
  doc.setFontSize(36);
  doc.setTextColor(0, 122, 255);
  doc.text(tableLabel("Table {number}", table.table_number), CENTRE, 62, { align: "center" });
  drawQr(doc, table.link, (PAGE_WIDTH - QR_SIZE_MM) / 2, 76, QR_SIZE_MM);
  doc.setFont("helvetica", "normal");
  doc.setFontSize(16);
  doc.setTextColor(80, 80, 86);
  store.calls.forEach((call, i) => drawLine(doc, call, 194 + i * 11, 7));
  doc.setFontSize(12);
  doc.setTextColor(134, 134, 139);
  doc.text("Powered by Dantro", CENTRE, 280, { align: "center" });
}

/** The sheets of the given tables, one compressed page each, as PDF bytes. */
export function sheetsPdf(store: SheetStore, tables: readonly SheetTable[]): ArrayBuffer {
  const doc = new jsPDF({ orientation: "portrait", unit: "mm", format: "a4", compress: true });
  tables.forEach((table, i) => {
    if (i > 0) doc.addPage("a4", "portrait");
    drawSheet(doc, store, table);
  });
  return doc.output("arraybuffer");
}

export const ALL_SHEETS_FILE = "Tables_QRCodes.pdf";

/** The sheets as a PDF file under its download name. */
export function sheetsFile(store: SheetStore, tables: readonly SheetTable[]): { blob: Blob; fileName: string } {
  const fileName = tables.length === 1 ? sheetFileName(tables[0]!.table_number) : ALL_SHEETS_FILE;
  return { blob: new Blob([sheetsPdf(store, tables)], { type: "application/pdf" }), fileName };
}
