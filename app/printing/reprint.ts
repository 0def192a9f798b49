import { api } from "../data";
import { printKitchenTicket } from "./kitchenTicket";
import { printReceipt, type ReceiptOptions } from "./receipt";
import { selectKitchenPrinters } from "./routing";
import type { Printer, PrintOrder } from "./types";

export interface ReprintResult {
  /** "printer name: message" of every printer that did not print. */
  failures: string[];
  printed: number;
}

async function onEach(printers: Printer[], print: (printer: Printer) => Promise<{ success: boolean; error?: string }>): Promise<ReprintResult> {
  const result: ReprintResult = { failures: [], printed: 0 };
  for (const printer of printers) {
    const sent = await print(printer).catch((error: unknown) => ({ success: false, error: String(error) }));
    if (sent.success) result.printed += 1;
    else result.failures.push(`${printer.name ?? "—"}: ${sent.error ?? ""}`);
  }
  if (printers.length === 0) result.failures.push("No active kitchen/bar printers configured");
  return result;
}

/**
 * Prints one round (or, with `round` null, the whole order) again on every active kitchen printer,
 * marked REPRINT. The kitchen's record of printed rounds is left alone.
 */
export async function reprintKitchenTickets(order: PrintOrder, merchantId: string, round: number | null): Promise<ReprintResult> {
  const printers = selectKitchenPrinters(await api.getPrinters(merchantId), false);
  return onEach(printers, (printer) => printKitchenTicket(order, { targetRound: round, printer, reprint: true }));
}

/** Active front-desk printers: a reprint goes to each, whether or not it prints automatically. */
const frontPrinters = (printers: readonly Printer[]) => printers.filter((p) => p.location === "FRONT" && p.is_active === true);

/** The receipt of a paid order again, marked REPRINT, on the front-desk printers. */
export async function reprintReceipt(order: PrintOrder, merchantId: string, options: Omit<ReceiptOptions, "printer">): Promise<ReprintResult> {
  const printers = frontPrinters(await api.getPrinters(merchantId));
  const result = await onEach(printers, (printer) => printReceipt(order, { ...options, printer, reprint: true }));
  if (printers.length === 0) result.failures = ["No active front printers configured"];
  return result;
}
