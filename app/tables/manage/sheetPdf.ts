import { jsPDF } from "jspdf";
import { saveDownload } from "../../core";
import { qrDataUrl } from "../qr/qrImage";
import { sheetFileName } from "../model/sheetName";

export interface SheetTable {
  table_number: string;
  link: string;
}

/** One A4 page for a table: heading band, table number, the code diners scan, and the footer. */
async function drawSheet(doc: jsPDF, table: SheetTable): Promise<void> {
  const qr = await qrDataUrl(table.link, { width: 1000, margin: 2, level: "M" });
  doc.setFillColor(245, 245, 247);
  doc.rect(0, 0, 210, 40, "F");
  doc.setFont("helvetica", "bold");
  doc.setFontSize(28);
  doc.setTextColor(29, 29, 31);
  doc.text("Vorel Order", 105, 25, { align: "center" });
  doc.setFontSize(36);
  doc.setTextColor(0, 122, 255);
  doc.text(`Table ${table.table_number}`, 105, 60, { align: "center" });
  doc.setFont("helvetica", "normal");
  doc.setFontSize(16);
  doc.setTextColor(134, 134, 139);
  doc.text("Scan to view menu and order", 105, 75, { align: "center" });
  doc.addImage(qr, "PNG", 55, 90, 100, 100);
  doc.setFontSize(12);
  doc.text("Powered by Dantro", 105, 280, { align: "center" });
}

const newDocument = () => new jsPDF({ orientation: "portrait", unit: "mm", format: "a4" });

/** The sheets of the given tables, one page each, as PDF bytes. */
export async function sheetsPdf(tables: readonly SheetTable[]): Promise<ArrayBuffer> {
  const doc = newDocument();
  for (const [i, table] of tables.entries()) {
    if (i > 0) doc.addPage("a4", "portrait");
    await drawSheet(doc, table);
  }
  return doc.output("arraybuffer");
}

export function savePdf(bytes: ArrayBuffer, fileName: string): void {
  saveDownload(new Blob([bytes], { type: "application/pdf" }), fileName);
}

export const ALL_SHEETS_FILE = "Tables_QRCodes.pdf";

export const downloadSheet = async (table: SheetTable) => savePdf(await sheetsPdf([table]), sheetFileName(table.table_number));

export const downloadAllSheets = async (tables: readonly SheetTable[]) => savePdf(await sheetsPdf(tables), ALL_SHEETS_FILE);
