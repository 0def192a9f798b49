/** Orders in these states still wait for staff, so their arrival is announced. */
export const alertsAsNewOrder = (status: unknown): boolean => status === "PENDING" || status === "CONFIRMED";

/** One live change of an order, as far as alerting staff is concerned. */
export interface OrderChange {
  event: "ORDER_NEW" | "ORDER_UPDATED";
  status: string;
  /** The server's copy holds a round this console had not seen. */
  newRound: boolean;
  /** This console placed the order or the round itself, so its staff already know. */
  placedHere: boolean;
}

export type OrderAlert = "order" | "round" | null;

/**
 * Whether an order's highest round is still to reach the kitchen: rounds the kitchen already printed
 * are no news to staff, even when they are new to this order (another table's bill merged into it).
 */
export const unprintedRound = (highest: number, lastPrinted: unknown): boolean => highest > (Number(lastPrinted) || 0);

/**
 * What staff must hear of a change: a new round is new work for the kitchen just like a new order,
 * while a status change or staff's own order at this console is nothing new to them.
 */
export function orderAlert(change: OrderChange): OrderAlert {
  if (change.placedHere || !alertsAsNewOrder(change.status)) return null;
  if (change.event === "ORDER_NEW") return "order";
  return change.newRound ? "round" : null;
}
