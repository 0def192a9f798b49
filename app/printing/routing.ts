import type { Printer } from "./types";

export const KITCHEN_LOCATIONS: readonly string[] = ["KITCHEN", "BAR", "DESSERT"];

/**
 * Printers for a kitchen run: every active kitchen-type station; an automatic run only those that
 * print automatically. A record whose `is_active` is unset is listed but never printed to.
 */
export function selectKitchenPrinters(printers: readonly Printer[], isAuto: boolean): Printer[] {
  return printers.filter(
    (p) =>
      p.is_active === true &&
      KITCHEN_LOCATIONS.includes(p.location ?? "") &&
      (!isAuto || p.is_auto_print === true),
  );
}

/** Front-desk printers that print the customer's receipt after payment. */
export function selectReceiptPrinters(printers: readonly Printer[]): Printer[] {
  return printers.filter((p) => p.location === "FRONT" && p.is_auto_print === true && p.is_active === true);
}

/** The front-desk printer for reports: an automatic one first, else any active one. */
export function selectReportPrinter(printers: readonly Printer[]): Printer | null {
  const front = printers.filter((p) => p.location === "FRONT" && p.is_active === true);
  return front.find((p) => p.is_auto_print === true) ?? front[0] ?? null;
}
