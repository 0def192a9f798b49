/** A money value as the backend sends it (number or numeric text); anything else counts as 0. */
export function toAmount(value: unknown): number {
  const amount = typeof value === "number" ? value : Number.parseFloat(String(value ?? ""));
  return Number.isFinite(amount) ? amount : 0;
}

/** Half away from zero, as the database rounds numeric; the precision trim drops float residue (1.005 × 100). */
export function roundHalfAway(value: number): number {
  const trimmed = Number(value.toPrecision(12));
  return Math.sign(trimmed) * Math.round(Math.abs(trimmed));
}

/** An amount in cents, rounded once. */
export const toCents = (value: unknown): number => roundHalfAway(toAmount(value) * 100);

export const fromCents = (cents: number): number => cents / 100;

/** Price times quantity over the lines, summed in cents, so prices such as 0.1 + 0.2 come out exact. */
export function subtotalOf(lines: readonly { unit_price: unknown; quantity: number }[]): number {
  return fromCents(lines.reduce((sum, line) => sum + toCents(line.unit_price) * line.quantity, 0));
}
