/**
 * The short form of an order number that staff read and call out, the same on every list, board,
 * ticket and screen: a day's sequence ("VRL-20260314-42") keeps its counter, anything else is cut to its
 * last eight characters, which stay unique over a service.
 */
export function shortOrderNumber(orderNumber: string | null | undefined): string {
  const text = orderNumber ?? "";
  const parts = text.split("-");
  const last = parts[parts.length - 1] ?? "";
  if (parts.length >= 3 && last.length < 8) return last;
  return text.slice(-8).toUpperCase();
}

/** The short number as shown on screen. */
export const shortNumber = (orderNumber: unknown): string =>
  `#${shortOrderNumber(orderNumber == null ? "" : String(orderNumber))}`;

/** Detail views: the full number. */
export const fullNumber = (orderNumber: unknown): string => `#${String(orderNumber ?? "").toUpperCase()}`;
