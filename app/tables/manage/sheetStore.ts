import type { Merchant } from "../../data";
import type { SheetLine, SheetPicture, SheetStore } from "./sheetPdf";

/** The call to scan in each language the diners' page offers. */
const SCAN_CALLS: Readonly<Record<string, string>> = {
  "en-US": "Scan to view menu and order",
  "fr-FR": "Scannez pour voir le menu et commander",
  "es-ES": "Escanee para ver el menú y pedir",
  "zh-CN": "扫码查看菜单并点餐",
  "ja-JP": "スキャンしてメニューを見て注文",
  "ko-KR": "스캔하여 메뉴를 보고 주문하세요",
  "th-TH": "สแกนเพื่อดูเมนูและสั่งอาหาร",
  "vi-VN": "Quét mã để xem thực đơn và gọi món",
};
const MOST_CALLS = 4;

/** The store's languages for the call to scan: its default first, at most four, English when none is known. */
export function callLanguages(merchant: Pick<Merchant, "default_language_code" | "supported_languages"> | null): string[] {
  const wanted = [merchant?.default_language_code, ...(merchant?.supported_languages ?? [])];
  const known = [...new Set(wanted.filter((code): code is string => !!code && code in SCAN_CALLS))];
  return known.length ? known.slice(0, MOST_CALLS) : ["en-US"];
}

export const scanCall = (code: string): string => SCAN_CALLS[code] ?? SCAN_CALLS["en-US"]!;

/** Whether the PDF's standard fonts (Windows-1252) can draw the text. */
export function standardFontDraws(text: string): boolean {
  return /^[\x20-\x7e\xa0-\xff€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ]*$/.test(text);
}

const TEXT_PX = 64;

/** The text drawn by the system's fonts into a picture, for scripts the standard fonts lack. */
function textPicture(text: string): SheetPicture | null {
  const canvas = document.createElement("canvas");
  const context = canvas.getContext("2d");
  if (!context) return null;
  const font = `600 ${TEXT_PX}px system-ui, "Noto Sans", "Noto Sans CJK SC", "Noto Sans Thai", sans-serif`;
  context.font = font;
  const width = Math.ceil(context.measureText(text).width) + 8;
  canvas.width = width;
  canvas.height = Math.ceil(TEXT_PX * 1.4);
  context.font = font;
  context.fillStyle = "#505056";
  context.textBaseline = "middle";
  context.fillText(text, 4, canvas.height / 2);
  return { dataUrl: canvas.toDataURL("image/png"), format: "PNG", aspect: canvas.width / canvas.height };
}

function sheetLine(text: string): SheetLine {
  if (standardFontDraws(text)) return { text };
  const picture = textPicture(text);
  return picture ? { picture } : { text };
}

const LOGO_PX = 240;

/** The logo shrunk onto white and compressed, or null when it cannot be read. */
async function logoPicture(url: string | null | undefined): Promise<SheetPicture | null> {
  if (!url) return null;
  try {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`status ${response.status}`);
    const bitmap = await createImageBitmap(await response.blob());
    const scale = Math.min(1, LOGO_PX / Math.max(bitmap.width, bitmap.height));
    const canvas = document.createElement("canvas");
    canvas.width = Math.max(1, Math.round(bitmap.width * scale));
    canvas.height = Math.max(1, Math.round(bitmap.height * scale));
    const context = canvas.getContext("2d")!;
    context.fillStyle = "#ffffff";
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.drawImage(bitmap, 0, 0, canvas.width, canvas.height);
    return { dataUrl: canvas.toDataURL("image/jpeg", 0.85), format: "JPEG", aspect: canvas.width / canvas.height };
  } catch (error) {
    console.warn("The logo is left off the QR sheets:", error);
    return null;
  }
}

/** Everything the store's sheets show beside their tables. */
export async function sheetStoreOf(merchant: Merchant | null): Promise<SheetStore> {
  return {
    name: sheetLine(merchant?.name?.trim() || "Vorel Order"),
    logo: await logoPicture(merchant?.logo_url),
    calls: callLanguages(merchant).map((code) => sheetLine(scanCall(code))),
  };
}
