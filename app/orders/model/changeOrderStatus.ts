import type { InvalidationList } from "../../data";
import type { OrderStatus } from "./status";
import { isFinalStatus } from "./status";

export type StatusChangeMember = "modal" | "embedded" | "scan" | "dashboard";

interface Answer {
  error?: unknown;
}

export interface ConfirmRequest {
  title: string;
  description: string;
  confirmText: string;
  variant: "primary" | "danger";
  /** Text of the button that backs out, when "Cancel" would be the confirming button's own text. */
  dismissText?: string;
  run: () => Promise<void>;
}

export interface StatusChangeDeps {
  merchantId: string | null | undefined;
  /** `owesKitchenPrint`: the change starts the automatic kitchen print, to be saved as owed with it. */
  updateOrderStatus(orderId: string, status: string, options: { owesKitchenPrint: boolean }): Promise<Answer>;
  resetTable(tableId: string): Promise<Answer>;
  printKitchenOrder(orderId: string, options: { merchantId: string; isAuto: boolean }): Promise<{ success: boolean }>;
  invalidate(list: InvalidationList): void;
  t(key: string): string;
  toast(message: string, type: "success" | "error" | "warning" | "info"): void;
  confirm(request: ConfirmRequest): void;
  /** Told after a successful change; closes the calling view. */
  onChanged?(): void;
}

interface MemberRules {
  finalGuard: boolean;
  paidAwareDescription: boolean;
  autoPrint: boolean;
  announce: boolean;
  events: InvalidationList[];
  failure: "message" | "fallback" | "silent";
}

const MEMBERS: Record<StatusChangeMember, MemberRules> = {
  modal: { finalGuard: true, paidAwareDescription: true, autoPrint: true, announce: true, events: ["orders", "home-stats"], failure: "message" },
  embedded: { finalGuard: false, paidAwareDescription: false, autoPrint: true, announce: true, events: ["orders"], failure: "fallback" },
  scan: { finalGuard: false, paidAwareDescription: false, autoPrint: false, announce: true, events: [], failure: "message" },
  dashboard: { finalGuard: false, paidAwareDescription: false, autoPrint: true, announce: false, events: ["orders"], failure: "silent" },
};

interface ChangingOrder {
  id: string;
  status: string;
  paid?: boolean;
  table_id?: string | null;
}

const messageOf = (failure: unknown): string | null => {
  const message = (failure as { message?: unknown } | null)?.message;
  return typeof message === "string" && message ? message : null;
};

/** Starts the kitchen print of the new rounds; the change never waits for the printer. */
function startAutoPrint(order: ChangingOrder, deps: StatusChangeDeps, announce: boolean): void {
  if (!deps.merchantId) return;
  deps
    .printKitchenOrder(order.id, { merchantId: deps.merchantId, isAuto: true })
    .then((result) => {
      if (result.success && announce) deps.toast(deps.t("printer.auto_printed"), "success");
    })
    .catch(() => undefined);
}

async function apply(order: ChangingOrder, target: OrderStatus, deps: StatusChangeDeps, rules: MemberRules): Promise<void> {
  try {
    const autoPrint = target === "CONFIRMED" && rules.autoPrint && !!deps.merchantId;
    const answer = await deps.updateOrderStatus(order.id, target, { owesKitchenPrint: autoPrint });
    if (answer.error) throw answer.error;
    if (autoPrint) startAutoPrint(order, deps, rules.announce);
    // The status stands even when the table cannot be reset now; staff can reset it from the floor.
    if (target === "COMPLETED" && order.table_id) await deps.resetTable(order.table_id).catch(() => undefined);
    if (rules.announce) deps.toast(deps.t("orders.marked_as").replace("{status}", deps.t(`orders.status_${target.toLowerCase()}`)), "success");
    rules.events.forEach((list) => deps.invalidate(list));
    deps.onChanged?.();
  } catch (failure) {
    if (rules.failure === "silent") return;
    const fallback = deps.t("orders.failed_update_status");
    deps.toast(rules.failure === "message" ? (messageOf(failure) ?? fallback) : fallback, "error");
  }
}

/** Moves an order to `target` as one of the order views does; resolves once the change has run or been asked about. */
export async function changeOrderStatus(
  order: ChangingOrder,
  target: OrderStatus,
  member: StatusChangeMember,
  deps: StatusChangeDeps,
): Promise<void> {
  const rules = MEMBERS[member];
  if (rules.finalGuard && isFinalStatus(order.status)) {
    deps.toast(deps.t("order_detail.cannot_edit"), "warning");
    return;
  }
  if (target !== "COMPLETED") return apply(order, target, deps, rules);
  const paid = rules.paidAwareDescription && !!order.paid;
  deps.confirm({
    title: deps.t("orders.complete_confirm_title"),
    description: deps.t(paid ? "orders.complete_confirm_desc_paid" : "orders.complete_confirm_desc"),
    confirmText: deps.t("orders.complete_button"),
    variant: "primary",
    run: () => apply(order, target, deps, rules),
  });
}
