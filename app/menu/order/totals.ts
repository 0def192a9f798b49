import { computeTaxLines, subtotalOf, taxLineLabel, type StoreTax } from "../../../shared/money";
import type { CartLine } from "../../../shared/menu/lines";

export interface CartTotals {
  count: number;
  subtotal: number;
  taxLines: { label: string; amount: number }[];
  total: number;
}

/** The cart's amounts under the order model's tax rule, so the cart shows what the order will charge. */
export function cartTotals(lines: readonly CartLine[], taxes: readonly StoreTax[] | null | undefined): CartTotals {
  const count = lines.reduce((sum, l) => sum + l.quantity, 0);
  const subtotal = subtotalOf(lines);
  const taxLines = computeTaxLines(Array.isArray(taxes) ? taxes : [], subtotal).map((line) => ({ label: taxLineLabel(line), amount: line.amount }));
  return { count, subtotal, taxLines, total: subtotal + taxLines.reduce((sum, l) => sum + l.amount, 0) };
}
