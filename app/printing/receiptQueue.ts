import { api, type DataService, type FailedReceipt, type PrintFailure } from "../data";
import { printTimestamp, shortOrderNumber } from "./escpos";
import { PRINT_FAILED_EVENT } from "./kitchenPrint";
import { printReceipt, type ReceiptOptions } from "./receipt";
import type { ResumePass } from "./resumePass";
import type { Printer, PrintOrder, SendResult } from "./types";

/** What the receipt queue needs; the console wires it to the data service and the printers. */
export interface ReceiptQueueDeps {
  data: Pick<DataService, "getPrinters" | "getFailedReceipts" | "queueFailedReceipt" | "recordReceiptFailure" | "clearFailedReceipt">;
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
 * Prints a receipt; one the printer refuses goes into the print queue with what it prints, dated
 * at payment, so the retry gives the customer the same paper.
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
    merchant_id: printer.merchant_id,
    order_id: order.id ?? "",
    order_number: order.order_number ?? null,
    table_number: order.table_number != null ? String(order.table_number) : null,
    printer_id: printer.id,
    order,
    layout,
    failure: failureOf(printer, result.error),
  });
  deps.queued();
  return result;
}

async function retryOne(receipt: FailedReceipt, printers: Printer[], deps: ReceiptQueueDeps): Promise<boolean> {
  const printer = printers.find((p) => p.id === receipt.printer_id && p.is_active === true);
  const result = printer
    ? await attempt(deps, receipt.order as PrintOrder, { ...(receipt.layout as Omit<ReceiptOptions, "printer">), printer })
    : { success: false, error: PRINTER_GONE };
  if (result.success) await deps.data.clearFailedReceipt(receipt.id);
  else await deps.data.recordReceiptFailure(receipt.id, failureOf(printer ?? { id: receipt.printer_id, name: receipt.failure.printer_name }, result.error));
  return result.success;
}

/** Tries every waiting receipt of the store once, oldest first; each that prints leaves the queue. */
export async function retryFailedReceipts(merchantId: string, deps: ReceiptQueueDeps = consoleDeps): Promise<ResumePass> {
  const pass: ResumePass = { printed: [], waiting: 0 };
  const waiting = await deps.data.getFailedReceipts(merchantId);
  if (waiting.length === 0) return pass;
  const printers = await deps.data.getPrinters(merchantId);
  for (const receipt of waiting) {
    if (await retryOne(receipt, printers, deps)) pass.printed.push(`#${shortOrderNumber(receipt.order_number)}`);
    else pass.waiting += 1;
  }
  return pass;
}
