import { fromCents, roundHalfAway } from "./amounts";

/** A tax as the store configures it. */
export interface StoreTax {
  name?: string | null;
  type?: string | null;
  value?: number | string | null;
}

export interface TaxLine extends StoreTax {
  amount: number;
}

function numericValue(value: unknown): number | null {
  if (value === null || value === undefined || value === "") return null;
  const n = Number(value);
  return Number.isFinite(n) ? n : null;
}

/**
 * The percentage a tax applies, or null for a fixed amount. Stores keep rates either as fractions
 * (0.08) or as percentages (8); both mean 8 %. The precision trim only removes the float residue
 * of the ×100 (0.13 × 100 = 13.000000000000002).
 */
export function taxRate(tax: StoreTax): number | null {
  if (tax.type !== "PERCENTAGE") return null;
  const v = numericValue(tax.value) ?? 0;
  return v > 0 && v < 1 ? Number((v * 100).toPrecision(12)) : v;
}

/** Each line rounded to the cent on its own, as the backend stores it. */
export function computeTaxLines(taxes: readonly StoreTax[], base: number): TaxLine[] {
  return taxes.map((tax) => {
    const rate = taxRate(tax);
    const exact = rate === null ? (numericValue(tax.value) ?? 0) : (base * rate) / 100;
    return { ...tax, amount: fromCents(roundHalfAway(exact * 100)) };
  });
}

/** "GST (13%)" for a percentage with a numeric value, the bare name otherwise. */
export function taxLineLabel(tax: StoreTax): string {
  const name = tax.name || "Tax";
  const rate = taxRate(tax);
  if (rate === null || numericValue(tax.value) === null) return name;
  return `${name} (${rate}%)`;
}
