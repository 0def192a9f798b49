import { backendClient } from "../../core/backend";
import { getDb } from "../store/db";
import { isRemoved, type BaseRecord } from "../store/records";
import type { SyncDomain } from "./constants";
import type { LocalTableName } from "./merge";

/** The merchant-scoped domains whose rows are removed through `is_active` and `deleted_at`. */
export const COUNTED_DOMAINS: Partial<Record<SyncDomain, LocalTableName>> = {
  categories: "categories",
  items: "items",
  tables: "posTables",
  printers: "printers",
  modifier_groups: "modifierGroups",
};

async function serverLiveCount(table: string, merchantId: string): Promise<number> {
  const { count, error } = await backendClient
    .from(table)
    .select("*", { count: "exact", head: true })
    .eq("merchant_id", merchantId)
    .eq("is_active", true)
    .is("deleted_at", null);
  if (error) throw new Error(`${error.message}`);
  return count ?? 0;
}

async function localLiveCount(table: LocalTableName, merchantId: string): Promise<number> {
  const rows = await getDb().table<BaseRecord, string>(table).where("merchant_id").equals(merchantId).toArray();
  return rows.filter((row) => !isRemoved(row)).length;
}

/**
 * Whether the local store holds fewer live rows of a domain than the server: rows were lost locally
 * (cleared, or a bookmark moved past rows the store never received), and only a complete pull brings
 * them back.
 */
export async function lacksServerRows(domain: SyncDomain, table: string, merchantId: string): Promise<boolean> {
  const local = COUNTED_DOMAINS[domain];
  if (!local) return false;
  const [server, held] = await Promise.all([serverLiveCount(table, merchantId), localLiveCount(local, merchantId)]);
  return held < server;
}

/** Empties domains locally together with their bookmarks, so the next pull of each is complete. */
export async function clearLocalDomains(domains: readonly SyncDomain[]): Promise<void> {
  const db = getDb();
  const tables = domains.map((domain) => COUNTED_DOMAINS[domain]).filter((t): t is LocalTableName => !!t).map((t) => db.table(t));
  await db.transaction("rw", [db.syncMetadata, ...tables], async () => {
    await Promise.all(tables.map((table) => table.clear()));
    await db.syncMetadata.bulkDelete([...domains]);
  });
}
