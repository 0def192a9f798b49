import { interpolate, toastStore, translate } from "../core";
import { api, onBackendOnline, readCachedMerchant } from "../data";
import { shortOrderNumber } from "./escpos";
import { PRINT_FAILED_EVENT, printKitchenOrder } from "./kitchenPrint";
import type { KitchenRunResult } from "./kitchenRun";
import { resumeOwedPayments } from "./paymentResume";
import { retryFailedReceipts } from "./receiptQueue";
import { retryDelayMs } from "./retryPolicy";

/** What a resume pass needs; the console wires it to the data service and the kitchen run. */
export interface KitchenResumeDeps {
  owedOrders(merchantId: string): Promise<string[]>;
  resume(orderId: string, merchantId: string): Promise<KitchenRunResult>;
  orderNumber(orderId: string): Promise<string | null | undefined>;
}

export interface ResumeDeps extends KitchenResumeDeps {
  /** Receipts waiting in the print queue, tried after the kitchen's tickets. */
  retryReceipts(merchantId: string): Promise<ResumePass>;
}

export interface ResumePass {
  /** Short numbers of the orders whose tickets (or receipts) this pass printed. */
  printed: string[];
  /** Prints still waiting, for a printer that could not be reached. */
  waiting: number;
}

/** Resumes every owed print of the store, oldest first, one after the other. */
export async function resumeOwedPrints(merchantId: string, deps: KitchenResumeDeps): Promise<ResumePass> {
  const pass: ResumePass = { printed: [], waiting: 0 };
  for (const orderId of await deps.owedOrders(merchantId)) {
    const result = await deps.resume(orderId, merchantId).catch((error: unknown) => {
      console.error("[Print] resuming an owed kitchen print failed:", error);
      return { success: false, printedRounds: [] } as KitchenRunResult;
    });
    if (!result.success) pass.waiting += 1;
    else if (result.printedRounds.length > 0) pass.printed.push(`#${shortOrderNumber(await deps.orderNumber(orderId))}`);
  }
  return pass;
}

const consoleDeps: ResumeDeps = {
  owedOrders: async (merchantId) => (await api.getOwedPrints(merchantId)).map((owed) => owed.order_id),
  resume: (orderId, merchantId) => printKitchenOrder(orderId, { merchantId, isAuto: true, resumed: true }),
  orderNumber: async (orderId) => (await api.getLocalOrder(orderId))?.order_number,
  // What interrupted payments owe comes first: a receipt it refuses joins the queue tried next.
  retryReceipts: async (merchantId) => {
    const owed = await resumeOwedPayments(merchantId);
    const queued = await retryFailedReceipts(merchantId);
    return { printed: [...owed.printed, ...queued.printed], waiting: owed.waiting + queued.waiting };
  },
};

async function storeId(): Promise<string | null> {
  const session = await api.getSession();
  return session?.user?.app_metadata?.merchant_id ?? readCachedMerchant()?.id ?? null;
}

function announce(pass: ResumePass, key: string): void {
  if (pass.printed.length > 0) toastStore.show(interpolate(translate(key), { orders: pass.printed.join(", ") }), "warning");
}

let retryNow: (() => void) | null = null;

/** Staff asked for the print queue to be tried again at once (after fixing a printer, say). */
export function retryOwedPrintsNow(): void {
  retryNow?.();
}

/**
 * Resumes owed kitchen prints once the console has started, when the network returns, when the
 * printers change and when a queued order reaches the server, and retries those a printer refused,
 * and the receipts waiting in the print queue, with back-off, until it is reachable again. Staff are
 * told which orders' tickets and receipts came out.
 */
export function startOwedPrintResume(deps: ResumeDeps = consoleDeps): void {
  let running = false;
  let rerun = false;
  let retry: ReturnType<typeof setTimeout> | null = null;
  let failedPasses = 0;

  const schedule = () => {
    if (retry) return;
    retry = setTimeout(() => {
      retry = null;
      void runPass();
    }, retryDelayMs(failedPasses));
  };

  const runPass = async (): Promise<void> => {
    if (running) {
      rerun = true;
      return;
    }
    running = true;
    try {
      const merchantId = await storeId();
      if (!merchantId) return;
      const tickets = await resumeOwedPrints(merchantId, deps);
      const receipts = await deps.retryReceipts(merchantId);
      announce(tickets, "printer.owed_resumed");
      announce(receipts, "print_queue.receipts_printed");
      const waiting = tickets.waiting + receipts.waiting;
      failedPasses = waiting > 0 ? failedPasses + 1 : 0;
      if (waiting > 0) schedule();
    } catch (error) {
      console.error("[Print] owed kitchen prints could not be resumed:", error);
    } finally {
      running = false;
      if (rerun) {
        rerun = false;
        void runPass();
      }
    }
  };

  const onReady = () => void runPass();
  // A live print failed: its owed print waits for the next retry, which starts the back-off if idle.
  const onFailure = () => {
    if (failedPasses === 0) failedPasses = 1;
    schedule();
  };
  retryNow = () => {
    if (retry) clearTimeout(retry);
    retry = null;
    failedPasses = 0;
    void runPass();
  };
  if (window.__offlineReadyState?.ready) onReady();
  else window.addEventListener("offline-ready", onReady, { once: true });
  window.addEventListener("online", onReady);
  onBackendOnline(onReady);
  window.addEventListener("invalidate-printers", onReady);
  window.addEventListener("kitchen-print-owed", onReady);
  window.addEventListener(PRINT_FAILED_EVENT, onFailure);
}
