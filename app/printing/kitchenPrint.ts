import { runKitchenPrint, type KitchenRunData, type KitchenRunOptions, type KitchenRunResult } from "./kitchenRun";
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
  getOrders(merchantId: string, options: { limit: number }): Promise<Answer<PrintOrder[]>>;
  getPrinters(merchantId: string): Promise<Printer[]>;
  updateOrderLastPrintedRound(orderId: string, round: number): Promise<unknown>;
}

function kitchenRunData(api: PrintingDataService, merchantId: string): KitchenRunData {
  return {
    fetchOrder: async (orderId) => api.getClient().from("orders").select("*, order_items(*)").eq("id", orderId).single(),
    getLocalOrder: async (orderId) => {
      const { data } = await api.getOrders(merchantId, { limit: Number.MAX_SAFE_INTEGER });
      return (data ?? []).find((order) => order.id === orderId);
    },
    getPrinters: (id) => api.getPrinters(id),
    updateOrderLastPrintedRound: (orderId, round) => api.updateOrderLastPrintedRound(orderId, round),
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
  const data = api && options.merchantId ? kitchenRunData(api, options.merchantId) : null;
  return runKitchenPrint(orderId, options, data);
}
