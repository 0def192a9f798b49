import { toAmount } from "../../../shared/money";

export { toAmount };

/** Symbol then exactly two decimals, no space and no thousands separator: "$12.50". */
export function formatMoney(value: unknown, symbol: string): string {
  return symbol + toAmount(value).toFixed(2);
}

/** Half away from zero, as the database rounds numeric; the precision trim drops float residue (1.005 × 100). */
export function roundHalfAway(value: number): number {
  const trimmed = Number(value.toPrecision(12));
  return Math.sign(trimmed) * Math.round(Math.abs(trimmed));
}

/** An amount in cents, rounded once. */
export const toCents = (value: unknown): number => roundHalfAway(toAmount(value) * 100);

export const fromCents = (cents: number): number => cents / 100;
