import { resolveRoute } from "./sendToPrinter";
import { failureMessage, loadShellInvoke } from "./shellBridge";
import type { PrinterTarget } from "./types";

export interface PrinterStatus {
  /** Null when it cannot be told from here (outside the desktop shell). */
  reachable: boolean | null;
  detail: string;
  queuedJobs?: number;
}

/**
 * Whether the printer can take a ticket, found out without printing: the shell connects to a network
 * printer's port, or reads a USB printer's spooler queue.
 */
export async function checkPrinterStatus(target: PrinterTarget): Promise<PrinterStatus> {
  const route = resolveRoute(target);
  let invoke;
  try {
    invoke = await loadShellInvoke();
  } catch (reason) {
    return { reachable: null, detail: failureMessage(reason) };
  }
  const args = route.usbName !== null ? { printerName: route.usbName } : { ip: route.ip, port: route.port };
  try {
    return (await invoke("check_printer_status", args)) as PrinterStatus;
  } catch (reason) {
    return { reachable: false, detail: failureMessage(reason) };
  }
}
