import type { Table } from "dexie";
import { getDb, type OfflineDatabase } from "../store/db";
import { isRemoved, type BaseRecord, type Order } from "../store/records";
import { newlyReady } from "./readyPolicy";

export type LocalTableName =
  | "categories" | "items" | "printers" | "posTables" | "modifierGroups" | "modifierOptions" | "serviceRequests";

function localTable(db: OfflineDatabase, name: LocalTableName): Table<BaseRecord, string> {
  return db.table(name);
}

/** Service requests count as removed only through `deleted_at`; everything else also by `is_active` false. */
function removedIn(table: LocalTableName, row: BaseRecord): boolean {
  return table === "serviceRequests" ? !!row.deleted_at : isRemoved(row);
}

/**
 * What a merge did to the local store. Pulls reach back past their bookmark, so most rows they bring
 * are copies the store already holds; only the others count as changes.
 */
export interface MergeOutcome<T extends BaseRecord = BaseRecord> {
  changed: number;
  /** Rows the store did not hold before. */
  added: T[];
}

const NOTHING: MergeOutcome<never> = { changed: 0, added: [] };

const sameCopy = (local: BaseRecord | undefined, row: BaseRecord) =>
  !!local && !!row.updated_at && local.updated_at === row.updated_at;

/**
 * The stored copy already is the one to store. Rewriting it would wake every list that watches the
 * table, and each pull brings such copies back, so they are left alone.
 */
const alreadyStored = (local: BaseRecord | undefined, next: BaseRecord) =>
  sameCopy(local, next) && JSON.stringify(local) === JSON.stringify(next);

/**
 * The stored copies of the rows with these ids. A table that holds nothing, as on a first fill, is not
 * asked for each: a thousand lookups that all miss cost the page's thread as much as the writes.
 */
async function storedCopies<T>(table: Table<T, string>, ids: string[]): Promise<(T | undefined)[]> {
  const holdsAny = (await table.limit(1).primaryKeys()).length > 0;
  return holdsAny ? table.bulkGet(ids) : ids.map(() => undefined);
}

/** Merges a pulled batch: removed rows are deleted, others stored unless the local copy is newer. */
export async function mergeRows(table: LocalTableName, rows: readonly BaseRecord[]): Promise<MergeOutcome> {
  const incoming = rows.filter((row) => row && row.id);
  if (incoming.length === 0) return NOTHING;
  const db = getDb();
  const target = localTable(db, table);
  return db.transaction("rw", target, async () => {
    const locals = await storedCopies(target, incoming.map((row) => row.id));
    const puts: BaseRecord[] = [];
    const deletes: string[] = [];
    const outcome: MergeOutcome = { changed: 0, added: [] };
    incoming.forEach((row, i) => {
      const local = locals[i];
      if (removedIn(table, row)) {
        deletes.push(row.id);
        if (local) outcome.changed += 1;
      } else if (!(row.updated_at && local?.updated_at && row.updated_at < local.updated_at) && !alreadyStored(local, row)) {
        puts.push(row);
        if (!sameCopy(local, row)) outcome.changed += 1;
        if (!local) outcome.added.push(row);
      }
    });
    if (puts.length) await target.bulkPut(puts);
    if (deletes.length) await target.bulkDelete(deletes);
    return outcome;
  });
}

/** Times of two order copies, compared as instants rather than texts. */
function localWins(local: Order | undefined, row: Order): boolean {
  if (!local || !local.sync_status || local.sync_status === "SYNCED") return false;
  if (!local.updated_at || !row.updated_at) return false;
  return Date.parse(local.updated_at) > Date.parse(row.updated_at);
}

/** The highest round among an order's lines (0 without lines). */
export function highestRound(order: Pick<Order, "order_items"> | undefined): number {
  return Math.max(0, ...(order?.order_items ?? []).map((line) => Number(line.submission_round ?? 1)));
}

/** A copy without its lines (an event's bare record) only tells that the order has its first round. */
const knownRound = (local: Order | undefined) => (local?.order_items ? highestRound(local) : 1);

export interface OrderMergeOutcome extends MergeOutcome<Order> {
  /** Stored copies holding a round the store had not seen. */
  grown: Order[];
  /** Stored copies in which the kitchen bumped a line since the store's copy. */
  readied: Order[];
}

/** Orders are never deleted by a merge; a newer pending local change survives an older server copy. */
export async function mergeOrders(rows: readonly Order[]): Promise<OrderMergeOutcome> {
  const incoming = rows.filter((row) => row && row.id);
  if (incoming.length === 0) return { ...NOTHING, grown: [], readied: [] };
  const db = getDb();
  return db.transaction("rw", db.orders, async () => {
    const locals = await storedCopies(db.orders, incoming.map((row) => row.id));
    const outcome: OrderMergeOutcome = { changed: 0, added: [], grown: [], readied: [] };
    const puts: Order[] = [];
    incoming.forEach((row, i) => {
      const local = locals[i];
      const next: Order = { ...row, sync_status: "SYNCED" };
      if (localWins(local, row) || alreadyStored(local, next)) return;
      puts.push(next);
      if (!sameCopy(local, row) || local?.sync_status !== "SYNCED") outcome.changed += 1;
      if (!local) outcome.added.push(row);
      if (highestRound(row) > knownRound(local)) outcome.grown.push(next);
      if (row.order_items && newlyReady(local, row)) outcome.readied.push(next);
    });
    if (puts.length) await db.orders.bulkPut(puts);
    return outcome;
  });
}

export const applyRemoteOrder = async (order: Order): Promise<void> => void (await mergeOrders([order]));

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
