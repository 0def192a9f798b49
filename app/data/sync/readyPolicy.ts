import type { Order } from "../store/records";

type Lines = Pick<Order, "status" | "order_items">;

const readyLines = (order: Lines | undefined) =>
  new Set((order?.order_items ?? []).filter((line) => String(line.preparation_status ?? "").toUpperCase() === "READY").map((line) => line.id));

/** Food the kitchen bumped waits to be taken to the table until staff mark it served. */
export const readyToServe = (order: Lines | undefined): boolean =>
  !!order && String(order.status ?? "").toUpperCase() !== "CANCELLED" && readyLines(order).size > 0;

/** A line became ready since `before`: staff hear of it once, when the kitchen bumps it. */
export function newlyReady(before: Lines | undefined, after: Lines): boolean {
  if (!readyToServe(after)) return false;
  const known = readyLines(before);
  return [...readyLines(after)].some((id) => !known.has(id));
}
