import { receiptPayload } from "../owed/entries";
import { getDb } from "../store/db";
import type { OwedReceipt, PrintFailure } from "../store/records";
import { newUuid } from "../util/ids";
import { updateOwed } from "./owedWork";

export interface RefusedReceipt {
  merchant_id: string;
  order_id: string;
  printer_id: string;
  order: unknown;
  layout: unknown;
  failure: PrintFailure;
}

/** A receipt a printer refused is owed to that printer, with what it prints. */
export async function queueFailedReceipt(receipt: RefusedReceipt): Promise<string> {
  const id = newUuid();
  const entry: OwedReceipt = {
    id, kind: "receipt", merchant_id: receipt.merchant_id, order_id: receipt.order_id, created_at: Date.now(),
    attempts: 1, last_error: receipt.failure, state: "failed", payload: receiptPayload(receipt, receipt.printer_id),
  };
  await getDb().owedWork.add(entry);
  return id;
}

/** Sends a waiting receipt to another printer from now on. */
export async function redirectFailedReceipt(id: string, printerId: string): Promise<void> {
  await updateOwed<OwedReceipt>(id, (entry) => ({ payload: { ...entry.payload, printer_id: printerId } }));
}
