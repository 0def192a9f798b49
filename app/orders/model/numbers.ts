const tail = (text: unknown, n: number): string => String(text ?? "").slice(-n).toUpperCase();

/** Orders list: last 8 characters. */
export const listNumber = (orderNumber: unknown): string => `#${tail(orderNumber, 8)}`;
/** Board card: last 6 characters. */
export const boardNumber = (orderNumber: unknown): string => `#${tail(orderNumber, 6)}`;
/** Detail views: the full number. */
export const fullNumber = (orderNumber: unknown): string => `#${String(orderNumber ?? "").toUpperCase()}`;

/** Dashboard chip: last 4 of the number, or the first 4 of the id for an unnumbered order. */
export function dashboardNumber(order: { order_number?: string | null; id: string }): string {
  return order.order_number ? `#${String(order.order_number).slice(-4)}` : `#${order.id.slice(0, 4)}`;
}
