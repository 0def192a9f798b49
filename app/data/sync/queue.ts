import type { Table } from "dexie";
import { getDb } from "../store/db";
import type { SyncQueueEntry } from "../store/records";
import { newUuid } from "../util/ids";

let lastCreatedAt = 0;

/** Creation times are strictly increasing so entries made in one millisecond keep their order. */
function nextCreatedAt(): number {
  lastCreatedAt = Math.max(Date.now(), lastCreatedAt + 1);
  return lastCreatedAt;
}

export function newEntry(
  fields: Pick<SyncQueueEntry, "table_name" | "action" | "payload" | "context" | "owes_kitchen_print"> & { record_id?: string; id?: string },
): SyncQueueEntry {
  const created = nextCreatedAt();
  return {
    id: fields.id ?? newUuid(),
    table_name: fields.table_name,
    record_id: fields.record_id ?? `rpc-${created}`,
    action: fields.action,
    payload: fields.payload,
    created_at: created,
    status: "PENDING",
    retry_count: 0,
    ...(fields.context === undefined ? {} : { context: fields.context }),
    ...(fields.owes_kitchen_print ? { owes_kitchen_print: fields.owes_kitchen_print } : {}),
  };
}

/** Local writes that belong to a queued change, and the tables they touch. */
export interface LocalWrite {
  tables: Table[];
  write: () => Promise<unknown>;
}

/** Adds an entry, together with the local writes it belongs to, in one durable transaction. */
export async function enqueue(entry: SyncQueueEntry, local?: LocalWrite): Promise<void> {
  const db = getDb();
  const tables = local ? [db.syncQueue, ...local.tables] : [db.syncQueue];
  await db.transaction("rw", tables, async () => {
    if (local) await local.write();
    await db.syncQueue.add(entry);
  });
}

/** Pending entries in creation order. */
export async function pendingEntries(): Promise<SyncQueueEntry[]> {
  return getDb().syncQueue.where("status").equals("PENDING").sortBy("created_at");
}

export async function recordFailure(entry: SyncQueueEntry, message: string): Promise<void> {
  await getDb().syncQueue.update(entry.id, { retry_count: entry.retry_count + 1, last_error: message });
}

/** Whether anything still queued refers to the record (a later local change the server has not seen). */
export async function hasQueuedChangeFor(recordId: string): Promise<boolean> {
  const entries = await getDb().syncQueue.toArray();
  return entries.some((e) => e.record_id === recordId || e.payload?.p_order_id === recordId);
}
