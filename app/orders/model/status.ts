import type { Order } from "../../data";

export type OrderStatus = "PENDING" | "CONFIRMED" | "COMPLETED" | "CANCELLED";

export const ORDER_STATUSES: readonly OrderStatus[] = ["PENDING", "CONFIRMED", "COMPLETED", "CANCELLED"];

export function normalizeOrderStatus(status: unknown): string {
  return typeof status === "string" ? status.trim().toUpperCase() : "";
}

export const isKnownStatus = (status: string): status is OrderStatus => (ORDER_STATUSES as readonly string[]).includes(status);

/** COMPLETED and CANCELLED orders are locked against editing. */
export const isFinalStatus = (status: unknown): boolean => {
  const s = normalizeOrderStatus(status);
  return s === "COMPLETED" || s === "CANCELLED";
};

/** Catalogue key of a known status's label, or null for text the console does not know. */
export function statusLabelKey(status: unknown): string | null {
  const s = normalizeOrderStatus(status);
  return isKnownStatus(s) ? `orders.status_${s.toLowerCase()}` : null;
}

/** The translated label of a known status; anything else is shown as it arrived. */
export function statusLabel(status: unknown, t: (key: string) => string): string {
  const key = statusLabelKey(status);
  return key ? t(key) : String(status ?? "");
}

type Translatable = { key: string } | { text: string };

export interface PrimaryAction {
  label: Translatable;
  action: "confirm" | "go_to_checkout" | "none";
  disabled: boolean;
}

/** The one big action of an order card. */
export function orderPrimaryAction(order: Pick<Order, "status" | "paid">): PrimaryAction {
  const s = normalizeOrderStatus(order.status);
  const paid = !!order.paid;
  if (s === "CANCELLED") return { label: { key: "orders.status_cancelled" }, action: "none", disabled: true };
  if (s === "COMPLETED" && paid) return { label: { key: "orders.status_completed" }, action: "none", disabled: true };
  if (s === "COMPLETED") return { label: { key: "orders.action_pay" }, action: "go_to_checkout", disabled: false };
  if (s === "CONFIRMED") return { label: { key: "orders.action_complete_pay" }, action: "go_to_checkout", disabled: false };
  if (s === "PENDING") return { label: { key: "orders.action_confirm" }, action: "confirm", disabled: false };
  return { label: { text: String(order.status ?? "") || "—" }, action: "none", disabled: false };
}

export interface DetailAction {
  label: Translatable;
  action: "complete_order" | "go_to_checkout";
}

/** The detail modal's forward action: there is no confirm there, paid orders complete, others go to payment. */
export function orderDetailAction(order: Pick<Order, "status" | "paid">): DetailAction | null {
  if (isFinalStatus(order.status)) return null;
  return order.paid
    ? { label: { key: "orders.action_complete_order" }, action: "complete_order" }
    : { label: { key: "orders.action_proceed_payment" }, action: "go_to_checkout" };
}

export const labelText = (label: Translatable, t: (key: string) => string): string => ("key" in label ? t(label.key) : label.text);
