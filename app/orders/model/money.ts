/** Money arrives as a number or as numeric text; anything unreadable counts as zero. */
export function toAmount(value: unknown): number {
  const amount = typeof value === "number" ? value : Number.parseFloat(String(value ?? ""));
  return Number.isFinite(amount) ? amount : 0;
}

/** Symbol then exactly two decimals, no space and no thousands separator: "$12.50". */
export function formatMoney(value: unknown, symbol: string): string {
  return symbol + toAmount(value).toFixed(2);
}
