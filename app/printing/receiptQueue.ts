import { api, type DataService, type OwedReceipt, type PrintFailure } from "../data";
import { printTimestamp, shortOrderNumber } from "./escpos";
import { PRINT_FAILED_EVENT } from "./kitchenPrint";
import { printReceipt, type ReceiptOptions } from "./receipt";
import { selectReceiptPrinters } from "./routing";
import type { Printer, PrintOrder, SendResult } from "./types";

/** What the receipt queue needs; the console wires it to the data service and the printers. */
export interface ReceiptQueueDeps {
  data: Pick<DataService, "getPrinters" | "queueFailedReceipt" | "recordOwedFailure" | "clearOwedWork">;
  print(order: PrintOrder, options: ReceiptOptions): Promise<SendResult>;
  /** A receipt went into the queue: the retries start. */
  queued(): void;
}

const consoleDeps: ReceiptQueueDeps = {
  data: api,
  print: printReceipt,
  queued: () => window.dispatchEvent(new Event(PRINT_FAILED_EVENT)),
};

const PRINTER_GONE = "Printer removed or switched off in the printer settings";

const failureOf = (printer: Pick<Printer, "id" | "name">, error: string | undefined): PrintFailure => ({
  printer_id: printer.id,
  printer_name: printer.name || "—",
  error: error || "Print failed",
  at: Date.now(),
});

const attempt = (deps: ReceiptQueueDeps, order: PrintOrder, options: ReceiptOptions): Promise<SendResult> =>
  deps.print(order, options).catch((error: unknown) => ({ success: false, error: error instanceof Error ? error.message : String(error) }));

/**
 * Prints a receipt; one the printer refuses is owed to it with what it prints, dated at payment, so
 * the retry gives the customer the same paper.
 */
export async function printReceiptOrQueue(
  order: PrintOrder,
  options: ReceiptOptions & { printer: Printer },
  deps: ReceiptQueueDeps = consoleDeps,
): Promise<SendResult> {
  const { printer, ...layout } = { ...options, printedAt: options.printedAt ?? printTimestamp() };
  const result = await attempt(deps, order, { ...layout, printer });
  if (result.success || !printer.merchant_id) return result;
  await deps.data.queueFailedReceipt({
    merchant_id: printer.merchant_id, order_id: order.id ?? "", printer_id: printer.id, order, layout, failure: failureOf(printer, result.error),
  });
  deps.queued();
  return result;
}

/** One receipt a printer refused, tried again on its printer (or the one staff chose). */
async function retryRefused(receipt: OwedReceipt, printers: Printer[], deps: ReceiptQueueDeps): Promise<boolean> {
  const printerId = receipt.payload.printer_id ?? "";
  const printer = printers.find((p) => p.id === printerId && p.is_active === true);
  const result = printer
    ? await attempt(deps, receipt.payload.order as PrintOrder, { ...(receipt.payload.layout as Omit<ReceiptOptions, "printer">), printer })
    : { success: false, error: PRINTER_GONE };
  if (result.success) await deps.data.clearOwedWork(receipt.id);
  else await deps.data.recordOwedFailure(receipt.id, failureOf(printer ?? { id: printerId, name: receipt.last_error?.printer_name }, result.error));
  return result.success;
}

/**
 * A payment's receipt a crash left owed, on each receipt printer, marked as a copy since the guest
 * may hold one already; a printer that refuses it is owed its own.
 */
async function printInterrupted(receipt: OwedReceipt, printers: Printer[], deps: ReceiptQueueDeps): Promise<boolean> {
  const layout = receipt.payload.layout as Omit<ReceiptOptions, "printer">;
  for (const printer of selectReceiptPrinters(printers)) {
    await printReceiptOrQueue(receipt.payload.order as PrintOrder, { ...layout, printer, copy: true }, deps);
  }
  await deps.data.clearOwedWork(receipt.id);
  return true;
}

/** Resumes one owed receipt; answers the order's short number once it printed, null while it waits. */
export async function resumeReceipt(receipt: OwedReceipt, deps: ReceiptQueueDeps = consoleDeps): Promise<string | null> {
  const printers = await deps.data.getPrinters(receipt.merchant_id);
  const printed = receipt.payload.printer_id ? await retryRefused(receipt, printers, deps) : await printInterrupted(receipt, printers, deps);
  return printed ? `#${shortOrderNumber(receipt.payload.order_number)}` : null;
}
