import QRCode from "qrcode";

export interface QrOptions {
  width: number;
  margin: number;
  level: "M" | "H";
}

/** A PNG data URL of the code, black on white. */
export const qrDataUrl = (text: string, { width, margin, level }: QrOptions): Promise<string> =>
  QRCode.toDataURL(text, { width, margin, errorCorrectionLevel: level, color: { dark: "#000000", light: "#ffffff" } });
