import type { Table } from "dexie";
import { getDb, type OfflineDatabase } from "../store/db";
import { isRemoved, type BaseRecord, type Order } from "../store/records";

export type LocalTableName =
  | "categories" | "items" | "printers" | "posTables" | "modifierGroups" | "modifierOptions" | "serviceRequests";

function localTable(db: OfflineDatabase, name: LocalTableName): Table<BaseRecord, string> {
  return db.table(name);
}

/** Service requests count as removed only through `deleted_at`; everything else also by `is_active` false. */
function removedIn(table: LocalTableName, row: BaseRecord): boolean {
  return table === "serviceRequests" ? !!row.deleted_at : isRemoved(row);
}

/** Merges a pulled batch: removed rows are deleted, others stored unless the local copy is newer. */
export async function mergeRows(table: LocalTableName, rows: readonly BaseRecord[]): Promise<void> {
  const incoming = rows.filter((row) => row && row.id);
  if (incoming.length === 0) return;
  const db = getDb();
  const target = localTable(db, table);
  await db.transaction("rw", target, async () => {
    const locals = await target.bulkGet(incoming.map((row) => row.id));
    const puts: BaseRecord[] = [];
    const deletes: string[] = [];
    incoming.forEach((row, i) => {
      const local = locals[i];
      if (removedIn(table, row)) deletes.push(row.id);
      else if (!(row.updated_at && local?.updated_at && row.updated_at < local.updated_at)) puts.push(row);
    });
    if (puts.length) await target.bulkPut(puts);
    if (deletes.length) await target.bulkDelete(deletes);
  });
}

/** Times of two order copies, compared as instants rather than texts. */
function localWins(local: Order | undefined, row: Order): boolean {
  if (!local || !local.sync_status || local.sync_status === "SYNCED") return false;
  if (!local.updated_at || !row.updated_at) return false;
  return Date.parse(local.updated_at) > Date.parse(row.updated_at);
}

/** Orders are never deleted by a merge; a newer pending local change survives an older server copy. */
export async function mergeOrders(rows: readonly Order[]): Promise<void> {
  const incoming = rows.filter((row) => row && row.id);
  if (incoming.length === 0) return;
  const db = getDb();
  await db.transaction("rw", db.orders, async () => {
    const locals = await db.orders.bulkGet(incoming.map((row) => row.id));
    const puts = incoming
      .filter((row, i) => !localWins(locals[i], row))
      .map((row) => ({ ...row, sync_status: "SYNCED" as const }));
    if (puts.length) await db.orders.bulkPut(puts);
  });
}

export const applyRemoteOrder = (order: Order): Promise<void> => mergeOrders([order]);

/** The single-row rule: an equal or newer copy replaces the local one. */
export async function applyRemoteRow(table: LocalTableName, row: BaseRecord | null | undefined): Promise<void> {
  if (!row?.id) return;
  const db = getDb();
  const target = localTable(db, table);
  if (removedIn(table, row)) {
    await target.delete(row.id);
    return;
  }
  await db.transaction("rw", target, async () => {
    const local = await target.get(row.id);
    if (!row.updated_at || !local?.updated_at || row.updated_at >= local.updated_at) await target.put(row);
  });
}
