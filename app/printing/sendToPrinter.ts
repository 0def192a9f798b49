import { failureMessage, loadShellInvoke, type ShellInvoke } from "./shellBridge";
import type { PrinterTarget, SendResult } from "./types";

const DEFAULT_PORT = "9100";
const PROXY_PATH = "/__print_proxy";
const PROXY_TIMEOUT_MS = 3000;

export interface Route {
  usbName: string | null;
  ip: string;
  port: string;
  encoding: string;
}

export function resolveRoute(target: PrinterTarget): Route {
  const usbName = target.usb_system_name || "";
  const isUsb = target.connection_type === "USB" && usbName !== "";
  return {
    usbName: isUsb ? usbName : null,
    ip: ("ip_address" in target ? target.ip_address : target.ip) || "",
    port: target.port || DEFAULT_PORT,
    encoding: target.character_set || "UTF-8",
  };
}

async function printNatively(invoke: ShellInvoke, route: Route, content: string): Promise<SendResult> {
  try {
    if (route.usbName !== null) {
      console.log(`[Print] USB printer "${route.usbName}", encoding ${route.encoding}`);
      await invoke("print_to_usb", { printerName: route.usbName, content, encoding: route.encoding });
    } else {
      console.log(`[Print] network printer ${route.ip}:${route.port}, encoding ${route.encoding}`);
      await invoke("print_to_network", { ip: route.ip, port: route.port, content, encoding: route.encoding });
    }
    return { success: true };
  } catch (reason) {
    const error = failureMessage(reason);
    console.error("[Print] native print failed:", error);
    return { success: false, error };
  }
}

/**
 * Outside the desktop shell a development server may relay raw bytes to the printer. Only its
 * success status counts: a print nobody confirmed is never reported as printed.
 */
async function printViaProxy(route: Route, content: string): Promise<SendResult> {
  try {
    const response = await fetch(PROXY_PATH, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ ip: route.ip, port: route.port, content }),
      signal: AbortSignal.timeout(PROXY_TIMEOUT_MS),
    });
    if (response.ok) {
      console.log("Printed via Proxy successfully.");
      return { success: true };
    }
    return { success: false, error: `Print proxy answered HTTP ${response.status}` };
  } catch (reason) {
    const error = failureMessage(reason);
    console.error("[Print] print proxy failed:", error);
    return { success: false, error };
  }
}

/** The single path by which a finished ticket leaves the front end. */
export async function sendToPrinter(target: PrinterTarget, content: string): Promise<SendResult> {
  const route = resolveRoute(target);
  let invoke: ShellInvoke;
  try {
    invoke = await loadShellInvoke();
  } catch (reason) {
    const error = failureMessage(reason);
    console.error("[Print] command bridge unavailable:", error);
    if (route.usbName !== null) return { success: false, error };
    return printViaProxy(route, content);
  }
  return printNatively(invoke, route, content);
}
