import { api } from "../data";
import { printKitchenTicket } from "./kitchenTicket";
import { printReceipt, type ReceiptOptions } from "./receipt";
import { lineRound } from "./escpos";
import { selectKitchenPrinters } from "./routing";
import { stationParts, stationPrinters, type StationPart } from "./stations";
import type { Printer, PrintOrder } from "./types";

export interface ReprintResult {
  /** "printer name: message" of every printer that did not print. */
  failures: string[];
  printed: number;
}

async function onEach<J extends { printer: Printer }>(jobs: J[], print: (job: J) => Promise<{ success: boolean; error?: string }>): Promise<ReprintResult> {
  const result: ReprintResult = { failures: [], printed: 0 };
  for (const job of jobs) {
    const { printer } = job;
    const sent = await print(job).catch((error: unknown) => ({ success: false, error: String(error) }));
    if (sent.success) result.printed += 1;
    else result.failures.push(`${printer.name ?? "—"}: ${sent.error ?? ""}`);
  }
  if (jobs.length === 0) result.failures.push("No active kitchen/bar printers configured");
  return result;
}

/**
 * Prints one round (or, with `round` null, the whole order) again on every active kitchen printer of
 * each station it has lines for, marked REPRINT. The kitchen's record of printed rounds is left alone.
 */
export async function reprintKitchenTickets(order: PrintOrder, merchantId: string, round: number | null): Promise<ReprintResult> {
  const printers = selectKitchenPrinters(await api.getPrinters(merchantId), false);
  const lines = (order.order_items ?? []).filter((line) => round === null || lineRound(line) === round);
  const parts: StationPart[] = lines.length > 0 ? stationParts(lines) : [{ stationId: "", stationName: null, lines }];
  const jobs = parts.flatMap((part) => stationPrinters(part.stationId, printers).map((printer) => ({ printer, part })));
  return onEach(jobs, ({ printer, part }) =>
    printKitchenTicket({ ...order, order_items: part.lines }, { targetRound: round, printer, reprint: true, station: part.stationName }));
}

/** Active front-desk printers: a reprint goes to each, whether or not it prints automatically. */
const frontPrinters = (printers: readonly Printer[]) => printers.filter((p) => p.location === "FRONT" && p.is_active === true);

/** The receipt of a paid order again, marked REPRINT, on the front-desk printers. */
export async function reprintReceipt(order: PrintOrder, merchantId: string, options: Omit<ReceiptOptions, "printer">): Promise<ReprintResult> {
  const printers = frontPrinters(await api.getPrinters(merchantId));
  const result = await onEach(printers.map((printer) => ({ printer })), ({ printer }) => printReceipt(order, { ...options, printer, reprint: true }));
  if (printers.length === 0) result.failures = ["No active front printers configured"];
  return result;
}
