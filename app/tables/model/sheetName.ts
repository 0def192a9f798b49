/**
 * The sheet's download name, "Table_{number}_QRCode.pdf". Table numbers are free text, so anything
 * but letters, digits, "-" and "_" becomes "_": no path separators, dots or control characters reach
 * the file name.
 */
export function sheetFileName(tableNumber: string): string {
  const safe = tableNumber.trim().replace(/[^\p{L}\p{N}_-]+/gu, "_").slice(0, 60) || "table";
  return `Table_${safe}_QRCode.pdf`;
}
