export type Octets = [string, string, string, string];

const EMPTY: Octets = ["", "", "", ""];

export function splitOctets(value: string | null | undefined): Octets {
  const parts = (value ?? "").split(".");
  return EMPTY.map((_, i) => parts[i] ?? "") as Octets;
}

/** Four empty boxes mean no address at all, so "Please enter an IP address" still applies. */
export function joinOctets(octets: readonly string[]): string {
  return octets.every((o) => o === "") ? "" : octets.join(".");
}

/** What a box keeps of typed text: digits only, capped at 255. */
export function typedOctet(text: string): string {
  const digits = text.replace(/\D/g, "");
  return digits !== "" && Number(digits) > 255 ? "255" : digits;
}

/** A pasted address fills all four boxes, each part read as a number within 0..255. */
export function pastedOctets(text: string): Octets {
  const parts = text.split(".");
  return EMPTY.map((_, i) => {
    const digits = (parts[i] ?? "").replace(/\D/g, "");
    return digits === "" ? "" : String(Math.min(255, Number(digits)));
  }) as Octets;
}
