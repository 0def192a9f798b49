import type { Printer, PrinterTarget } from "./types";

/** The printer fields a ticket job reads; the settings page's unsaved form carries the same. */
export type TicketPrinter = Pick<
  Printer,
  "name" | "connection_type" | "ip_address" | "port" | "usb_system_name" | "character_set"
>;

export interface ResolvedTarget extends PrinterTarget {
  connection_type: string;
  ip_address: string;
  port: string;
  usb_system_name: string;
  character_set: string;
}

/** Values a record lacks, e.g. from the legacy single-printer set-up. */
export interface TargetFallbacks {
  ip?: string | null;
  port?: string | null;
}

export function resolveTarget(printer: TicketPrinter, fallbacks: TargetFallbacks = {}): ResolvedTarget {
  return {
    connection_type: printer.connection_type || "NETWORK",
    ip_address: printer.ip_address || fallbacks.ip || "",
    port: printer.port || fallbacks.port || "9100",
    usb_system_name: printer.usb_system_name || "",
    character_set: printer.character_set || "UTF-8",
  };
}

/** The job-level check before anything is sent; these texts reach the staff untranslated. */
export function missingConfiguration(target: ResolvedTarget): string | null {
  if (target.connection_type === "USB") return target.usb_system_name ? null : "USB printer not selected";
  return target.ip_address ? null : "Printer IP not configured";
}
