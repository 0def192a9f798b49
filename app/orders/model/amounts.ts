import { computeTaxLines, taxLineLabel, toAmount, type StoreTax, type TaxLine } from "../../../shared/money";
import type { Order, OrderItem } from "../../data";
import { isLineCancelled } from "./board";

export interface ShownTaxLine {
  label: string;
  amount: number;
}

const FALLBACK = "Tax";

const shown = (lines: readonly TaxLine[]): ShownTaxLine[] => lines.map((line) => ({ label: taxLineLabel(line), amount: toAmount(line.amount) }));

const storedLines = (order: Order): TaxLine[] | null =>
  Array.isArray(order.tax_details) && order.tax_details.length > 0 ? (order.tax_details as TaxLine[]) : null;

/** Sum of the line totals of the lines still standing. */
export function liveSubtotal(lines: readonly OrderItem[] | undefined, cancelledIds: ReadonlySet<string>): number {
  return (lines ?? []).filter((l) => !isLineCancelled(l, cancelledIds)).reduce((sum, l) => sum + toAmount(l.line_total), 0);
}

/** The modal's tax lines: stored ones, else the store's taxes on the subtotal, else the stored tax amount. */
export function modalTaxLines(order: Order, storeTaxes: readonly StoreTax[] | undefined): ShownTaxLine[] {
  const stored = storedLines(order);
  if (stored) return shown(stored);
  const subtotal = toAmount(order.subtotal);
  if (subtotal > 0 && storeTaxes?.length) return shown(computeTaxLines(storeTaxes, subtotal));
  return [{ label: FALLBACK, amount: toAmount(order.tax_amount) }];
}

/**
 * The embedded page's tax lines, computed on the live subtotal; without any, the gap between the stored
 * total and the live subtotal, so a just-cancelled line shows up before the refreshed order arrives.
 */
export function embeddedTaxLines(order: Order, storeTaxes: readonly StoreTax[] | undefined, subtotal: number): ShownTaxLine[] {
  const stored = storedLines(order);
  if (stored) return shown(stored);
  if (subtotal > 0 && storeTaxes?.length) return shown(computeTaxLines(storeTaxes, subtotal));
  const gap = toAmount(order.total_amount) - subtotal;
  return gap > 0 ? [{ label: FALLBACK, amount: gap }] : [];
}
