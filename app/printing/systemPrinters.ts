import { loadShellInvoke } from "./shellBridge";

/** A printer installed in the operating system, as the shell lists it. */
export interface SystemPrinter {
  name: string;
  driver_name: string;
  port_name: string;
  printer_type: null;
  is_default: boolean;
  status: string | null;
  shared: boolean | null;
  local: boolean | null;
  network: boolean | null;
}

/** Installed printers for the USB picker; any failure simply means none to offer. */
export async function getSystemPrinterDetails(): Promise<SystemPrinter[]> {
  try {
    const invoke = await loadShellInvoke();
    const reply = await invoke("get_printer_details_command", {});
    return Array.isArray(reply) ? (reply as SystemPrinter[]) : [];
  } catch (error) {
    console.warn("[Print] system printer listing unavailable:", error);
    return [];
  }
}

export const isUsbPort = (printer: Pick<SystemPrinter, "port_name">): boolean =>
  String(printer.port_name ?? "").toUpperCase().includes("USB");
