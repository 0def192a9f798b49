// Money typed into a field: a decimal with at most two places, never negative for an item's price.

/** The amount in the text, or null when it is not one (empty, letters, "1.2.3", more than two decimals). */
export function parsePrice(text: string): number | null {
  const trimmed = text.trim().replace(",", ".");
  if (!/^\d+(\.\d{0,2})?$|^\.\d{1,2}$/.test(trimmed)) return null;
  const value = Number(trimmed);
  return Number.isFinite(value) ? value : null;
}

/** An option's price change: may be negative; unreadable counts as 0, and so does a minus zero. */
export function parseAdjustment(text: string): number {
  const value = Number.parseFloat(text);
  return Number.isFinite(value) ? value + 0 : 0;
}
