import { isOnline, nowIso } from "../util/env";
import { readBookmark, writeLastRefresh } from "./bookmarks";
import { LAST_REFRESH, REFRESH_THROTTLE_MS } from "./constants";
import { pullBaseData, pullOperationalData } from "./pull";

export interface PullOptions {
  force?: boolean;
  fullRefresh?: boolean;
}

let running = false;

async function refreshedRecently(): Promise<boolean> {
  const last = await readBookmark(LAST_REFRESH);
  const at = last ? Date.parse(last) : NaN;
  return Number.isFinite(at) && Date.now() - at < REFRESH_THROTTLE_MS;
}

/** The complete down-sync: base data, then operational data; at most once a minute unless forced. */
export async function fetchRemoteChanges(merchantId: string, options: PullOptions = {}): Promise<void> {
  if (!merchantId || !isOnline() || running) return;
  running = true;
  try {
    if (!options.force && (await refreshedRecently())) return;
    await pullBaseData(merchantId, !!options.fullRefresh);
    await pullOperationalData(merchantId, !!options.fullRefresh);
    await writeLastRefresh(nowIso());
  } catch (err) {
    console.error("Down-sync failed:", err);
  } finally {
    running = false;
  }
}

/** A pull staff asked for: its failure, offline included, reaches the caller so no success is shown. */
async function forcedPull(merchantId: string, pull: () => Promise<void>): Promise<void> {
  if (!merchantId) return;
  if (!isOnline()) throw new Error("Offline");
  await pull();
}

export function forceSyncBaseData(merchantId: string, options: { fullRefresh?: boolean } = {}): Promise<void> {
  return forcedPull(merchantId, () => pullBaseData(merchantId, !!options.fullRefresh));
}

export function forceSyncOperationalData(merchantId: string, options: { fullRefresh?: boolean } = {}): Promise<void> {
  return forcedPull(merchantId, () => pullOperationalData(merchantId, !!options.fullRefresh));
}
