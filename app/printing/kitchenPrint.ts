import { runKitchenPrint, type KitchenRunData, type KitchenRunOptions, type KitchenRunResult, type OwedPrintState, type RunFailure } from "./kitchenRun";
import type { Printer, PrintOrder } from "./types";

interface Answer<T> {
  data: T | null;
  error: unknown;
}

interface OrderQuery {
  select(columns: string): OrderQuery;
  eq(column: string, value: string): OrderQuery;
  single(): PromiseLike<Answer<PrintOrder>>;
}

/** The part of the data service (`window.api`) a kitchen run uses. */
export interface PrintingDataService {
  getClient(): { from(table: string): OrderQuery };
  getLocalOrder(orderId: string): Promise<PrintOrder | undefined>;
  getPrinters(merchantId: string): Promise<Printer[]>;
  updateOrderLastPrintedRound(orderId: string, round: number): Promise<unknown>;
  getOwedPrint(orderId: string): Promise<OwedPrintState | undefined>;
  rememberOwedRounds(orderId: string, rounds: number[]): Promise<void>;
  markOwedPrintSent(orderId: string, ticket: string): Promise<void>;
  clearOwedPrint(orderId: string): Promise<void>;
  recordPrintFailures(orderId: string, failures: RunFailure[]): Promise<void>;
  claimPrintedRound(orderId: string, round: number, claimId: string): Promise<"won" | "lost" | "undecided">;
  oweKitchenPrint(orderId: string, merchantId: string): Promise<unknown>;
}

/** Fired when a kitchen ticket could not be printed: the retry loop picks the owed print up. */
export const PRINT_FAILED_EVENT = "print-failed";

function kitchenRunData(api: PrintingDataService): KitchenRunData {
  return {
    fetchOrder: async (orderId) => api.getClient().from("orders").select("*, order_items(*)").eq("id", orderId).single(),
    getLocalOrder: (orderId) => api.getLocalOrder(orderId),
    getPrinters: (id) => api.getPrinters(id),
    updateOrderLastPrintedRound: (orderId, round) => api.updateOrderLastPrintedRound(orderId, round),
    owed: {
      get: (orderId) => api.getOwedPrint(orderId),
      remember: (orderId, rounds) => api.rememberOwedRounds(orderId, rounds),
      markSent: (orderId, ticket) => api.markOwedPrintSent(orderId, ticket),
      clear: (orderId) => api.clearOwedPrint(orderId),
      failed: async (orderId, failures) => {
        await api.recordPrintFailures(orderId, failures);
        window.dispatchEvent(new Event(PRINT_FAILED_EVENT));
      },
      claim: (orderId, round, claimId) => api.claimPrintedRound(orderId, round, claimId),
    },
  };
}

const publishedApi = (): PrintingDataService | undefined =>
  (globalThis as { window?: { api?: PrintingDataService } }).window?.api;

/**
 * Sends an order's rounds that the kitchen has not had yet to the kitchen printers and records
 * them; `isAuto` (the default) limits it to printers set to print automatically.
 */
export function printKitchenOrder(
  orderId: string | null | undefined,
  options: KitchenRunOptions = {},
): Promise<KitchenRunResult> {
  const api = publishedApi();
  const data = api && options.merchantId ? kitchenRunData(api) : null;
  return runKitchenPrint(orderId, options, data);
}

/**
 * The automatic kitchen print of an order the server has just created or extended (a staff order, a
 * new round): the print is saved as owed before it starts, so a console that stops before the tickets
 * are out prints them when it is back.
 */
export async function printOwedKitchenOrder(orderId: string | null | undefined, merchantId: string | null | undefined): Promise<KitchenRunResult> {
  const api = publishedApi();
  if (api && orderId && merchantId) await api.oweKitchenPrint(orderId, merchantId);
  return printKitchenOrder(orderId, { merchantId, isAuto: true });
}
