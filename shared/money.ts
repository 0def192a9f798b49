/** A money value as the backend sends it (number or numeric text); anything else counts as 0. */
export function toAmount(value: unknown): number {
  const amount = typeof value === "number" ? value : Number.parseFloat(String(value ?? ""));
  return Number.isFinite(amount) ? amount : 0;
}
