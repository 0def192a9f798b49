import type { OwedKind, OwedPayment, OwedReceipt, OwedWork, PaymentFollowUps, PaymentPayload } from "../store/records";

/** An order owes the kitchen one print at a time, so its entry is found by the order alone. */
export const kitchenPrintId = (orderId: string) => `kitchen-print:${orderId}`;

/** A payment's follow-ups are found by the payment (and in id order they run drawer, receipt, table). */
export const followUpId = (paymentId: string, kind: OwedKind) => `${paymentId}:${kind}`;

type Fresh = Pick<OwedWork, "merchant_id" | "order_id" | "created_at"> & Partial<Pick<OwedWork, "owed_by" | "state">>;

const fresh = (fields: Fresh) => ({ attempts: 0, last_error: null, state: "owed" as const, ...fields });

export function kitchenPrintEntry(orderId: string, merchantId: string, createdAt: number, claimId: string): OwedWork {
  return { ...fresh({ merchant_id: merchantId, order_id: orderId, created_at: createdAt }), id: kitchenPrintId(orderId), kind: "kitchen-print", payload: { claim_id: claimId, sent: [] } };
}

export function paymentEntry(id: string, fields: Fresh, payload: PaymentPayload): OwedPayment {
  return { ...fresh({ ...fields, state: "sent" }), id, kind: "payment", payload };
}

/** A receipt as the receipt code hands it over: the order it prints names its number and table. */
export function receiptPayload(receipt: { order: unknown; layout: unknown }, printerId: string | null): OwedReceipt["payload"] {
  const order = receipt.order as { order_number?: string | null; table_number?: unknown } | null;
  return {
    order_number: order?.order_number ?? null,
    table_number: order?.table_number != null ? String(order.table_number) : null,
    printer_id: printerId,
    order: receipt.order,
    layout: receipt.layout,
  };
}

/** What a recorded payment still owes; the table is freed only once the order is paid in full. */
export function followUpEntries(payment: Pick<OwedPayment, "id" | "merchant_id" | "order_id" | "created_at">, owed: PaymentFollowUps, paid: boolean): OwedWork[] {
  const base = fresh({ merchant_id: payment.merchant_id, order_id: payment.order_id, created_at: payment.created_at, owed_by: payment.id });
  const entries: OwedWork[] = [];
  if (owed.drawer) entries.push({ ...base, id: followUpId(payment.id, "drawer"), kind: "drawer", payload: {} });
  if (owed.receipt) entries.push({ ...base, id: followUpId(payment.id, "receipt"), kind: "receipt", payload: receiptPayload(owed.receipt, null) });
  if (paid && owed.table) entries.push({ ...base, id: followUpId(payment.id, "table-reset"), kind: "table-reset", payload: owed.table });
  return entries;
}
