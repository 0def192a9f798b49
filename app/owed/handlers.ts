import { api, type OwedWork } from "../data";
import { shortOrderNumber } from "../orders/model";
import { openCashDrawers, printKitchenOrder, resumeReceipt, type KitchenRunResult, type ReceiptQueueDeps } from "../printing";
import type { OwedHandlers, PassDeps } from "./pass";

/** The printing a resume does; the console wires it to the printers. */
export interface HandlerDeps {
  resumeKitchenPrint(orderId: string, merchantId: string): Promise<KitchenRunResult>;
  orderNumber(orderId: string): Promise<string | null | undefined>;
  openCashDrawers(merchantId: string): Promise<string[]>;
  /** How receipts print and are owed again; the console's own when left out. */
  receipts?: ReceiptQueueDeps;
}

const consoleDeps: HandlerDeps = {
  resumeKitchenPrint: (orderId, merchantId) => printKitchenOrder(orderId, { merchantId, isAuto: true, resumed: true }),
  orderNumber: async (orderId) => (await api.getLocalOrder(orderId))?.order_number,
  openCashDrawers,
};

const NO_ANSWER = "No answer from the backend";

/** Each kind of owed work and the small handler that resumes it. */
export function owedHandlers(deps: HandlerDeps = consoleDeps): OwedHandlers {
  return {
    "kitchen-print": {
      announce: "printer.owed_resumed",
      run: async (owed) => {
        const result = await deps.resumeKitchenPrint(owed.order_id, owed.merchant_id);
        const printed = result.success && result.printedRounds.length > 0;
        return { done: result.success, printed: printed ? `#${shortOrderNumber(await deps.orderNumber(owed.order_id))}` : null };
      },
    },
    receipt: {
      announce: "print_queue.receipts_printed",
      run: async (owed) => {
        const printed = await resumeReceipt(owed, deps.receipts);
        return { done: printed !== null, printed };
      },
    },
    // A drawer is pulsed once: one that stays shut is for staff to open ("No sale"), not for a retry hours later.
    drawer: {
      run: async (owed) => {
        const shut = await deps.openCashDrawers(owed.merchant_id).catch((error: unknown) => [String(error)]);
        if (shut.length > 0) console.error("[Owed] resumed drawer pulse failed:", shut.join("; "));
        await api.clearOwedWork(owed.id);
        return { done: true };
      },
    },
    "table-reset": { run: async (owed) => ({ done: (await api.runOwedTableReset(owed, true)).done }) },
    // Sent again under its key; once recorded, its follow-ups run next in the same pass.
    payment: {
      run: async (owed) => {
        const state = await api.confirmOwedPayment(owed);
        if (state === "unanswered") await api.recordOwedFailure(owed.id, { error: NO_ANSWER, at: Date.now() });
        return { done: state !== "unanswered" };
      },
    },
  };
}

export const consolePassDeps: PassDeps = {
  list: (merchantId: string): Promise<OwedWork[]> => api.getOwedWork(merchantId),
  held: (entry) => api.isOwedWorkHeld(entry),
  handlers: owedHandlers(),
};
