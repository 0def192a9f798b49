import { api } from "../data";
import { ESC_POS } from "./escpos";
import { resolveTarget } from "./printerTarget";
import { sendToPrinter } from "./sendToPrinter";
import type { Printer } from "./types";

/** The whole job that opens a drawer: the printer is reset, then pulsed; no paper moves. */
export const DRAWER_JOB = `${ESC_POS.init}${ESC_POS.drawerPulse}`;

export const drawerPrinters = (printers: readonly Printer[]): Printer[] =>
  printers.filter((p) => p.is_active === true && p.opens_cash_drawer === true);

/** "printer name: message" of each drawer that did not open; empty when all did. */
async function pulse(printers: readonly Printer[]): Promise<string[]> {
  const failures: string[] = [];
  for (const printer of printers) {
    const sent = await sendToPrinter(resolveTarget(printer), DRAWER_JOB);
    if (!sent.success) failures.push(`${printer.name ?? "—"}: ${sent.error ?? ""}`);
  }
  return failures;
}

/** Opens the store's cash drawers after a cash payment. Without a drawer printer there is nothing to do. */
export async function openCashDrawers(merchantId: string): Promise<string[]> {
  return pulse(drawerPrinters(await api.getPrinters(merchantId)));
}

export type NoSaleResult = { opened: true } | { opened: false; error: string };

/**
 * Opens the drawers without a sale, each logged on the server first: a drawer whose opening could not
 * be logged stays shut.
 */
export async function openDrawerWithoutSale(merchantId: string): Promise<NoSaleResult> {
  const printers = drawerPrinters(await api.getPrinters(merchantId));
  if (printers.length === 0) return { opened: false, error: "No printer opens the cash drawer" };
  const failures: string[] = [];
  for (const printer of printers) {
    const logged = await api.recordNoSale(printer.id);
    if (logged.error) failures.push(`${printer.name ?? "—"}: ${logged.error}`);
    else failures.push(...(await pulse([printer])));
  }
  return failures.length === 0 ? { opened: true } : { opened: false, error: failures.join("; ") };
}
