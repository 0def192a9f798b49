import { getDb } from "../store/db";
import { LAST_REFRESH, PULL_OVERLAP_MS, type SyncDomain } from "./constants";

export async function readBookmark(domain: SyncDomain | typeof LAST_REFRESH): Promise<string | null> {
  const row = await getDb().syncMetadata.get(domain);
  return row?.last_sync_at ?? null;
}

/** Moves a domain's bookmark forward only: a page that ends earlier never rewinds it. */
export async function advanceBookmark(domain: SyncDomain, updatedAt: string): Promise<void> {
  const db = getDb();
  await db.transaction("rw", db.syncMetadata, async () => {
    const current = await db.syncMetadata.get(domain);
    if (!current || current.last_sync_at < updatedAt) await db.syncMetadata.put({ domain, last_sync_at: updatedAt });
  });
}

export async function writeLastRefresh(at: string): Promise<void> {
  await getDb().syncMetadata.put({ domain: LAST_REFRESH, last_sync_at: at });
}

export async function resetSyncMetadata(): Promise<void> {
  try {
    await getDb().syncMetadata.clear();
  } catch {
    // A bookmark that cannot be cleared only costs one incremental instead of a full pull.
  }
}

/** Where an incremental pull starts: the bookmark moved back by the overlap window. */
export function overlapStart(bookmark: string): string {
  const at = Date.parse(bookmark);
  return Number.isFinite(at) ? new Date(at - PULL_OVERLAP_MS).toISOString() : bookmark;
}

/** Greatest `updated_at` text among rows, or null. */
export function maxUpdatedAt(rows: readonly { updated_at?: string | null }[]): string | null {
  let max: string | null = null;
  for (const row of rows) if (row.updated_at && (max === null || row.updated_at > max)) max = row.updated_at;
  return max;
}
