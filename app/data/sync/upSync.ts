import type { Table } from "dexie";
import { backendClient } from "../../core/backend";
import { getDb, type OfflineDatabase } from "../store/db";
import { isRemoved, type BaseRecord, type SyncQueueEntry } from "../store/records";
import { dispatchWindowEvent, isOnline, nowIso } from "../util/env";
import { UPSYNC_RETRY_CAP_MS, UPSYNC_RETRY_FIRST_MS } from "./constants";
import { deliver } from "./delivery";
import { kitchenPrintOwed } from "../owed/writes";
import { placingOrder } from "./placedHere";
import { describeChange, reportRefused } from "./notices";
import { enqueue, hasQueuedChangeFor, newEntry, pendingEntries, recordFailure, type LocalWrite } from "./queue";

const LOCAL_TABLES: Record<string, string> = {
  orders: "orders",
  cart_items: "cartItems",
  tables: "posTables",
  items: "items",
  categories: "categories",
  modifier_groups: "modifierGroups",
  modifier_options: "modifierOptions",
  printers: "printers",
  service_requests: "serviceRequests",
};

const SELECTS: Record<string, string> = {
  orders: "*, order_items(*)",
  items: "*, categories(default_name)",
};

let running = false;
let retryTimer: ReturnType<typeof setTimeout> | null = null;
let retryDelay = UPSYNC_RETRY_FIRST_MS;

/** The backend record an entry changes: the order of an order procedure, or the record itself. */
function subjectOf(entry: SyncQueueEntry): { table: string; id: string } | null {
  if (entry.action !== "RPC_CALL") return { table: entry.table_name, id: entry.record_id };
  const orderId = entry.payload?.p_order_id;
  return typeof orderId === "string" ? { table: "orders", id: orderId } : null;
}

async function fetchServerCopy(subject: { table: string; id: string }): Promise<BaseRecord | null> {
  const { data, error } = await backendClient
    .from(subject.table)
    .select(SELECTS[subject.table] ?? "*")
    .eq("id", subject.id)
    .maybeSingle();
  if (error) throw new Error(error.message);
  return data as BaseRecord | null;
}

/** Replaces the local copy with the server's, unless a later queued change of the same record waits. */
async function storeServerCopy(
  db: OfflineDatabase, entry: SyncQueueEntry, subject: { table: string; id: string } | null, copy: BaseRecord | null,
): Promise<void> {
  const localName = subject && LOCAL_TABLES[subject.table];
  const local = localName ? (db.table(localName) as Table<BaseRecord, string>) : null;
  await db.transaction("rw", local ? [db.syncQueue, local] : [db.syncQueue], async () => {
    await db.syncQueue.delete(entry.id);
    if (!subject || !local || (await hasQueuedChangeFor(subject.id))) return;
    const isOrder = subject.table === "orders";
    if (!copy || (!isOrder && isRemoved(copy))) await local.delete(subject.id);
    else await local.put(isOrder ? { ...copy, sync_status: "SYNCED" } : copy);
  });
}

/** The order a delivered call created, when its answer names one. */
function createdOrderId(answer: unknown): string | null {
  const created = answer as { order_id?: unknown; id?: unknown } | null;
  const id = created?.order_id ?? created?.id;
  return typeof id === "string" ? id : null;
}

/**
 * A queued order the server has now created owes the kitchen its ticket: the debt is saved with the
 * entry's removal, so a console that stops right after still prints it when it is back.
 */
async function settleOwedOrder(db: OfflineDatabase, entry: SyncQueueEntry, merchantId: string, answer: unknown): Promise<void> {
  const orderId = createdOrderId(answer);
  if (!orderId) return void (await db.syncQueue.delete(entry.id));
  const owed = kitchenPrintOwed(orderId, merchantId);
  await db.transaction("rw", [db.syncQueue, ...owed.tables], async () => {
    await db.syncQueue.delete(entry.id);
    await owed.write();
  });
  dispatchWindowEvent("kitchen-print-owed", { orderId });
}

async function settleDelivered(db: OfflineDatabase, entry: SyncQueueEntry, answer: unknown): Promise<void> {
  if (entry.owes_kitchen_print) return settleOwedOrder(db, entry, entry.owes_kitchen_print, answer);
  const subject = subjectOf(entry);
  const localName = LOCAL_TABLES[entry.table_name];
  if (entry.action !== "RPC_CALL" && (localName === "orders" || localName === "cartItems")) {
    await db.transaction("rw", [db.syncQueue, db.table(localName)], async () => {
      await db.table(localName).update(entry.record_id, { sync_status: "SYNCED" });
      await db.syncQueue.delete(entry.id);
    });
    return;
  }
  if (!subject || entry.action !== "RPC_CALL") {
    await db.syncQueue.delete(entry.id);
    return;
  }
  // The procedure's result (numbers, totals, times) lives on the server; take its copy of the order.
  let copy: BaseRecord | null | undefined;
  try {
    copy = await fetchServerCopy(subject);
  } catch (err) {
    console.warn("[Sync] could not read back the order after delivery:", err);
  }
  if (copy === undefined || copy === null) await db.syncQueue.delete(entry.id);
  else await storeServerCopy(db, entry, subject, copy);
}

/** A refusal is final only once the server's copy is in hand, so the local copy never keeps the refused state. */
async function settleRefused(db: OfflineDatabase, entry: SyncQueueEntry, message: string): Promise<void> {
  const subject = subjectOf(entry);
  const copy = subject ? await fetchServerCopy(subject) : null;
  await storeServerCopy(db, entry, subject, copy);
  reportRefused({ entry, message, change: describeChange(entry, copy?.order_number as string | undefined) });
}

function scheduleRetry(): void {
  if (retryTimer) return;
  const delay = retryDelay;
  retryDelay = Math.min(retryDelay * 2, UPSYNC_RETRY_CAP_MS);
  retryTimer = setTimeout(() => {
    retryTimer = null;
    void triggerUpSync();
  }, delay);
  (retryTimer as { unref?: () => void }).unref?.();
}

function clearRetry(): void {
  if (retryTimer) clearTimeout(retryTimer);
  retryTimer = null;
  retryDelay = UPSYNC_RETRY_FIRST_MS;
}

/** Stops the pending retry timer (sign-out of tests; a new write or trigger starts over). */
export const stopUpSyncRetry = clearRetry;

async function failed(entry: SyncQueueEntry, error: { message: string; status?: number }): Promise<void> {
  console.error(`Sync failed for Queue Item [${entry.id}]:`, error);
  await recordFailure(entry, error.message);
  // A rejected token is renewed before the next attempt.
  if (error.status === 401) await backendClient.auth.refreshSession();
  scheduleRetry();
}

/** A staff order queued here is placed here too, whenever it is delivered. */
function deliverPlacing(entry: SyncQueueEntry) {
  if (entry.table_name !== "merchant_create_order") return deliver(entry);
  const answerOf = (outcome: Awaited<ReturnType<typeof deliver>>) => (outcome.kind === "delivered" ? outcome.answer : null);
  return placingOrder((entry.payload as { p_table_id?: unknown }).p_table_id, () => deliver(entry), answerOf);
}

/** Runs until the queue is empty (writes queued meanwhile included) or an entry has to wait. */
async function processQueue(): Promise<void> {
  const db = getDb();
  for (let entries = await pendingEntries(); entries.length > 0; entries = await pendingEntries()) {
    for (const entry of entries) {
      const outcome = await deliverPlacing(entry);
      try {
        if (outcome.kind === "delivered") await settleDelivered(db, entry, outcome.answer);
        else if (outcome.kind === "refused") await settleRefused(db, entry, outcome.message);
        else return await failed(entry, outcome.error);
      } catch (err) {
        return await failed(entry, { message: err instanceof Error ? err.message : String(err) });
      }
    }
  }
  clearRetry();
}

/** Delivers queued changes in creation order; a failure keeps it and everything behind it for a later run. */
export async function triggerUpSync(): Promise<void> {
  if (running || !isOnline()) return;
  running = true;
  try {
    await processQueue();
  } catch (err) {
    console.error("[Sync] up-sync run failed:", err);
    scheduleRetry();
  } finally {
    running = false;
  }
}

function startUpSync(): void {
  void triggerUpSync();
}

/**
 * Queues a procedure call and starts delivery without waiting. Local writes given along (the order's
 * new copy, a kitchen print it owes) commit in the same transaction, so all are saved or none.
 * `key` reuses the idempotency key of an attempt whose answer was lost, so the call still runs once;
 * `context` comes back with a refusal.
 */
export async function queueRpcCall(
  name: string, args: Record<string, unknown>, local?: LocalWrite,
  options: { key?: string; context?: unknown; owesKitchenPrint?: string } = {},
): Promise<string> {
  const entry = newEntry({
    table_name: name, action: "RPC_CALL", payload: args, id: options.key, context: options.context, owes_kitchen_print: options.owesKitchenPrint,
  });
  await enqueue(entry, local);
  startUpSync();
  return entry.id;
}

/** Writes a record locally as pending and queues its change, atomically; delivery starts without waiting. */
export async function saveLocalItem(
  localTable: string, backendTable: string, record: BaseRecord, action: "INSERT" | "UPDATE" | "DELETE",
): Promise<void> {
  const db = getDb();
  const table = db.table(localTable) as Table<BaseRecord, string>;
  const now = nowIso();
  const write = () =>
    action === "DELETE"
      ? table.update(record.id, { sync_status: "PENDING_DELETE", updated_at: now, deleted_at: now })
      : table.put({ ...record, sync_status: action === "INSERT" ? "PENDING_INSERT" : "PENDING_UPDATE", updated_at: now });
  await enqueue(newEntry({ table_name: backendTable, record_id: record.id, action, payload: record }), { tables: [table], write });
  startUpSync();
}
