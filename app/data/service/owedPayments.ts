import { getDb } from "../store/db";
import type { OwedPayment } from "../store/records";

/** The store's payments whose receipt or drawer is still owed, oldest first. */
export async function getOwedPayments(merchantId: string | null | undefined): Promise<OwedPayment[]> {
  if (!merchantId) return [];
  return getDb().owedPayments.where("[merchant_id+created_at]").between([merchantId, 0], [merchantId, Infinity]).toArray();
}

/** The drawer opened: a resume must not open it again. */
export async function markOwedDrawerOpened(id: string): Promise<void> {
  await getDb().owedPayments.update(id, { drawer: false });
}

/** Everything the payment owed is done (a refused receipt waits in the print queue by now). */
export async function clearOwedPayment(id: string): Promise<void> {
  await getDb().owedPayments.delete(id);
}
