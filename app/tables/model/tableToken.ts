/** The token a table's QR code carries: "VR" and 8 characters of an alphabet without look-alikes. */
export const TOKEN_ALPHABET = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghjkmnpqrstuvwxyz23456789";

export function newTableToken(random: (n: number) => Uint8Array = (n) => crypto.getRandomValues(new Uint8Array(n))): string {
  // Rejection sampling keeps every character equally likely (256 is not a multiple of 55).
  const limit = 256 - (256 % TOKEN_ALPHABET.length);
  let token = "VR";
  while (token.length < 10) {
    for (const byte of random(16)) {
      if (byte < limit && token.length < 10) token += TOKEN_ALPHABET[byte % TOKEN_ALPHABET.length];
    }
  }
  return token;
}

export type ScannedCode = { token: string } | { problem: "format" | "invalid" };

const TOKEN_IN_LINK = /\/t\/(VR[A-Za-z0-9]{8})(?![A-Za-z0-9_])/;

/** Reads a table token out of a scanned text: the diner link's "/t/" followed by a whole token. */
export function readScannedCode(text: string): ScannedCode {
  const match = TOKEN_IN_LINK.exec(text);
  if (match?.[1]) return { token: match[1] };
  return { problem: text.includes("/t/") ? "format" : "invalid" };
}
