import type { Order, PaymentRecord } from "../../data";
import type { PrintOrder, ReceiptOptions } from "../../printing";
import { toAmount } from "../model";

/** What a receipt of one recorded payment prints, apart from the printer and the store. */
export type PaymentReceiptLayout = Omit<ReceiptOptions, "printer" | "merchant">;

/**
 * The receipt of one recorded payment: the lines it covered (every line when it paid a part of the
 * whole bill), what it settled with the tip, and its own figures.
 */
export function paymentReceipt(order: Order, payment: PaymentRecord, currencySymbol: string): { order: PrintOrder; layout: PaymentReceiptLayout } {
  const covered = new Map((payment.lines ?? []).map((line) => [line.id, line.quantity]));
  const lines = covered.size === 0
    ? order.order_items ?? []
    : (order.order_items ?? []).filter((line) => covered.has(line.id)).map((line) => {
        const quantity = covered.get(line.id)!;
        return quantity === line.quantity ? line : { ...line, quantity, line_total: toAmount(line.unit_price) * quantity };
      });
  return {
    order: { ...order, order_items: lines, total_amount: toAmount(payment.amount) + toAmount(payment.tip) },
    layout: {
      paymentMethod: payment.method, currencySymbol, subtotal: toAmount(payment.share_base), tax: toAmount(payment.tax_amount),
      discount: toAmount(payment.discount), tipAmount: toAmount(payment.tip),
      // A share's tax lines are not kept one by one: its receipt shows the tax it carried in one line.
      taxLines: toAmount(payment.share_base) < toAmount(order.subtotal) ? [{ label: "Tax", amount: toAmount(payment.tax_amount) }] : null,
    },
  };
}
