import { computeTaxLines, taxLineLabel, type StoreTax } from "../../orders";
import type { CartLine } from "../../../shared/menu/lines";

export interface CartTotals {
  count: number;
  subtotal: number;
  taxLines: { label: string; amount: number }[];
  total: number;
}

/** Halves up to cents, as the backend rounds; the precision trim drops float residue (0.805 × 100). */
const toCents = (amount: number): number => Math.round(Number((amount * 100).toPrecision(12))) / 100;

/** The cart's amounts under the order model's tax rule, so the cart shows what the order will charge. */
export function cartTotals(lines: readonly CartLine[], taxes: readonly StoreTax[] | null | undefined): CartTotals {
  const count = lines.reduce((sum, l) => sum + l.quantity, 0);
  const subtotal = lines.reduce((sum, l) => sum + l.unit_price * l.quantity, 0);
  const taxLines = computeTaxLines(Array.isArray(taxes) ? taxes : [], subtotal).map((line) => ({
    label: taxLineLabel(line),
    amount: toCents(line.amount),
  }));
  return { count, subtotal, taxLines, total: subtotal + taxLines.reduce((sum, l) => sum + l.amount, 0) };
}
