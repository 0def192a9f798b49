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

/** Pulls the menu, tables and printers; answers whether the pull ran and succeeded. */
export async function forceSyncBaseData(merchantId: string, options: { fullRefresh?: boolean } = {}): Promise<boolean> {
  if (!merchantId || !isOnline()) return false;
  try {
    await pullBaseData(merchantId, !!options.fullRefresh);
    return true;
  } catch (err) {
    console.error("forceSyncBaseData failed:", err);
    return false;
  }
}

export async function forceSyncOperationalData(merchantId: string, options: { fullRefresh?: boolean } = {}): Promise<void> {
  if (!merchantId || !isOnline()) return;
  try {
    await pullOperationalData(merchantId, !!options.fullRefresh);
  } catch (err) {
    console.error("forceSyncOperationalData failed:", err);
  }
}
