import { api } from "../data";
import { printKitchenTicket } from "./kitchenTicket";
import type { ReprintResult } from "./reprint";
import { selectKitchenPrinters } from "./routing";
import { stationParts, stationPrinters } from "./stations";
import type { PrintOrder, PrintOrderLine } from "./types";

export interface QuantityChange {
  line: PrintOrderLine;
  /** How many were added (above 0) or taken off (below 0). */
  delta: number;
}

/** The change ticket's lines: each changed line with what was added ("+2") or taken off ("-1"). */
export const changeLines = (changes: readonly QuantityChange[]): PrintOrderLine[] =>
  changes.filter((c) => c.delta !== 0).map(({ line, delta }) => ({ ...line, quantity: delta > 0 ? `+${delta}` : String(delta) }));

/**
 * Tells the kitchen that quantities changed on rounds it already printed: a ticket marked CHANGE on
 * every active kitchen printer of each station concerned, listing only what was added or removed.
 */
export async function printKitchenChange(order: PrintOrder, changes: readonly QuantityChange[], merchantId: string): Promise<ReprintResult> {
  const lines = changeLines(changes);
  const result: ReprintResult = { failures: [], printed: 0 };
  if (lines.length === 0) return result;
  const printers = selectKitchenPrinters(await api.getPrinters(merchantId), false);
  for (const part of stationParts(lines)) {
    for (const printer of stationPrinters(part.stationId, printers)) {
      const sent = await printKitchenTicket({ ...order, order_items: part.lines }, { printer, change: true, station: part.stationName })
        .catch((error: unknown) => ({ success: false, error: String(error) }));
      if (sent.success) result.printed += 1;
      else result.failures.push(`${printer.name ?? "—"}: ${sent.error ?? ""}`);
    }
  }
  if (printers.length === 0) result.failures.push("No active kitchen/bar printers configured");
  return result;
}
