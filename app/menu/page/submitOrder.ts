import { refusalOf, refusalText, type ToastType } from "../../core";
import type { CartState, OrderCart } from "../order/cart";
import { orderLines, type CartLine, type OrderLineRequest } from "../../../shared/menu/lines";
import type { PricedLine } from "../order/itemDetails";
import type { StaffOrderContext } from "../order/refusedOrders";
import type { SubmitMode } from "./CartPanel";
import type { Station } from "../../data";
import { lineCourseId } from "../order/lineCourse";

interface CreateAnswer {
  data?: { success?: boolean; id?: string; order_id?: string; order_number?: string; message?: string; error?: string; queued?: boolean } | null;
  error?: unknown;
}

export interface SubmitDeps {
  cart: OrderCart;
  /** The cart's lines at the prices the order will charge now. */
  lines: readonly PricedLine[];
  /** The store's courses: a choice no longer among them is left to the line's default. */
  courses: readonly Station[];
  merchantId: string;
  t(key: string): string;
  toast(message: string, type: ToastType): void;
  /** `merchantId` names the store whose kitchen is owed the order if it has to wait in the queue. */
  createOrder(params: {
    tableId: string; items: OrderLineRequest[]; kitchenNotes: string; context: StaffOrderContext; merchantId: string;
  }): Promise<CreateAnswer>;
  /** Saves the order's kitchen print as owed, then prints it; a crash before the end resumes it. */
  printOwedKitchenOrder(orderId: string, merchantId: string): Promise<{ success: boolean; error?: string }>;
  refreshOrders(merchantId: string): Promise<unknown>;
  /** Brings the local menu up to the backend's, which refused the order. */
  refreshMenu(merchantId: string): Promise<unknown>;
  announce(): void;
  navigate(path: string): void;
  checkoutPath(orderId: string): string;
}

/** Why the order did not go, in the reader's language where the backend gave a code. */
const textOf = (failure: unknown, t: SubmitDeps["t"]): string | null => {
  if (typeof failure === "string") return failure || null;
  const refusal = failure as { message?: unknown; code?: string; params?: Record<string, unknown> } | null;
  return typeof refusal?.message === "string" && refusal.message ? refusalText({ ...refusal, message: refusal.message }, t) : null;
};

/** Checks the cart, or says why it cannot go yet. */
function readyToSend(state: CartState, deps: SubmitDeps): boolean {
  if (!state.selectedTableId) deps.toast(deps.t("menu.select_table_first"), "info");
  else if (state.lines.length === 0) deps.toast(deps.t("menu.no_items_selected"), "info");
  else if (deps.lines.some((l) => l.standing === "unavailable")) deps.toast(deps.t("menu.lines_no_longer_available"), "error");
  else return true;
  return false;
}

function listedCourse(line: CartLine, courses: readonly Station[]): CartLine {
  const { course_id: chosen, ...rest } = line;
  const course = lineCourseId(chosen, null, courses);
  return course ? { ...rest, course_id: course } : rest;
}

const asCartLine = ({ quoted_price: _quoted, standing: _standing, ...line }: PricedLine): CartLine => line;

/** Sends the cart as a staff order; "kitchen" stays on the page, "pay" goes on to take payment. */
export async function submitOrder(mode: SubmitMode, deps: SubmitDeps): Promise<void> {
  const state = deps.cart.getState();
  if (!readyToSend(state, deps)) return;
  try {
    const { data, error } = await deps.createOrder({
      tableId: state.selectedTableId,
      items: orderLines(state.lines.map((line) => listedCourse(line, deps.courses))),
      kitchenNotes: state.kitchenNotes,
      context: { merchantId: deps.merchantId, lines: deps.lines.map(asCartLine) },
      merchantId: deps.merchantId,
    });
    if (error) throw error;
    if (!data?.success) throw refusalOf(data) ?? new Error("Create order failed");
    const orderId = data.id ?? data.order_id;
    const number = data.order_number;
    if (data.queued) deps.toast(deps.t("menu.order_queued"), "warning");
    else deps.toast(number ? deps.t("menu.order_created_number").replace("{number}", number) : deps.t("menu.order_created"), "success");
    deps.cart.clear();
    if (mode === "kitchen") deps.cart.setSelectedTableId("");
    if (orderId) {
      deps.printOwedKitchenOrder(orderId, deps.merchantId)
        .then((result) => !result.success && console.warn("[Menu] kitchen print:", result.error))
        .catch((err) => console.warn("[Menu] kitchen print failed:", err));
    }
    if (mode === "kitchen") await deps.refreshOrders(deps.merchantId);
    deps.announce();
    if (mode === "pay") deps.navigate(orderId ? deps.checkoutPath(orderId) : "/orders");
  } catch (failure) {
    deps.toast(textOf(failure, deps.t) ?? deps.t("menu.failed_create_order"), "error");
    // A refusal may come from a menu changed since the last pull: the cart then shows what changed.
    void deps.refreshMenu(deps.merchantId).catch(() => undefined);
  }
}
