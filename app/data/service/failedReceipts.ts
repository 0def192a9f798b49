import { getDb } from "../store/db";
import type { FailedReceipt, PrintFailure } from "../store/records";
import { newUuid } from "../util/ids";

export type NewFailedReceipt = Omit<FailedReceipt, "id" | "created_at" | "attempts">;

/** Puts a refused receipt in the print queue. */
export async function queueFailedReceipt(receipt: NewFailedReceipt): Promise<string> {
  const id = newUuid();
  await getDb().failedReceipts.add({ ...receipt, id, created_at: Date.now(), attempts: 1 });
  return id;
}

/** The store's receipts waiting in the print queue, oldest first. */
export async function getFailedReceipts(merchantId: string | null | undefined): Promise<FailedReceipt[]> {
  if (!merchantId) return [];
  return getDb().failedReceipts.where("[merchant_id+created_at]").between([merchantId, 0], [merchantId, Infinity]).toArray();
}

/** Another refusal: the queue shows the newest message and counts the attempt. */
export async function recordReceiptFailure(id: string, failure: PrintFailure): Promise<void> {
  const db = getDb();
  await db.transaction("rw", db.failedReceipts, async () => {
    const receipt = await db.failedReceipts.get(id);
    if (receipt) await db.failedReceipts.update(id, { failure, attempts: receipt.attempts + 1 });
  });
}

/** Sends a waiting receipt to another printer from now on. */
export async function redirectFailedReceipt(id: string, printerId: string): Promise<void> {
  await getDb().failedReceipts.update(id, { printer_id: printerId });
}

/** The receipt printed, or staff no longer want it. */
export async function clearFailedReceipt(id: string): Promise<void> {
  await getDb().failedReceipts.delete(id);
}
