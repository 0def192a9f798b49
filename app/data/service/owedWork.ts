import { getDb } from "../store/db";
import type { OwedError, OwedKind, OwedWork } from "../store/records";

/** The store's owed work, oldest first; only the given kinds when named. */
export async function getOwedWork(merchantId: string | null | undefined, kinds?: readonly OwedKind[]): Promise<OwedWork[]> {
  if (!merchantId) return [];
  const all = await getDb().owedWork.where("[merchant_id+created_at]").between([merchantId, 0], [merchantId, Infinity]).toArray();
  return kinds ? all.filter((entry) => kinds.includes(entry.kind)) : all;
}

export async function getOwedEntry(id: string): Promise<OwedWork | undefined> {
  return getDb().owedWork.get(id);
}

/** Changes one entry, read and written in one transaction; a settled (removed) entry stays removed. */
export async function updateOwed<T extends OwedWork>(id: string, change: (entry: T) => Partial<T> | null): Promise<void> {
  const db = getDb();
  await db.transaction("rw", db.owedWork, async () => {
    const entry = (await db.owedWork.get(id)) as T | undefined;
    const fields = entry && change(entry);
    if (fields) await db.owedWork.put({ ...entry, ...fields } as OwedWork);
  });
}

/** Another failed try: the page shows the newest error and counts the attempt. */
export async function recordOwedFailure(id: string, error: OwedError): Promise<void> {
  await updateOwed(id, (entry) => ({ state: "failed", last_error: error, attempts: entry.attempts + 1 }));
}

/** The work is done. */
export async function clearOwedWork(id: string): Promise<void> {
  await getDb().owedWork.delete(id);
}

/**
 * Staff no longer want it. A payment awaiting its answer cannot be dismissed: whether the guest paid
 * is for the backend to say.
 */
export async function dismissOwedWork(id: string): Promise<boolean> {
  const db = getDb();
  return db.transaction("rw", db.owedWork, async () => {
    const entry = await db.owedWork.get(id);
    if (!entry || !canDismiss(entry)) return false;
    await db.owedWork.delete(id);
    return true;
  });
}

export const canDismiss = (entry: Pick<OwedWork, "kind">) => entry.kind !== "payment";

/** How long live work keeps a resume pass off its entries, should the page never say it is done. */
const HOLD_MS = 120_000;
const holds = new Map<string, number>();

/** This page works on a payment's follow-ups itself right after the payment; a resume pass leaves them alone meanwhile. */
export function holdOwedWork(paymentId: string): void {
  holds.set(paymentId, Date.now() + HOLD_MS);
}

export function releaseOwedWork(paymentId: string): void {
  holds.delete(paymentId);
}

export function isOwedWorkHeld(entry: Pick<OwedWork, "id" | "owed_by">): boolean {
  const key = entry.owed_by ?? entry.id;
  const until = holds.get(key);
  if (until !== undefined && until <= Date.now()) holds.delete(key);
  return until !== undefined && until > Date.now();
}
