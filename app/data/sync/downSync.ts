import { isOnline, nowIso } from "../util/env";
import { readBookmark, writeLastRefresh } from "./bookmarks";
import { PullChanges } from "./changes";
import { LAST_REFRESH, REFRESH_THROTTLE_MS } from "./constants";
import { pullAll, pullBaseData, pullOperationalData, type PullRun } from "./pull";

export interface PullOptions {
  force?: boolean;
  fullRefresh?: boolean;
}

/** The complete down-sync in progress, if any. */
let running: Promise<unknown> | null = null;

async function refreshedRecently(): Promise<boolean> {
  const last = await readBookmark(LAST_REFRESH);
  const at = last ? Date.parse(last) : NaN;
  return Number.isFinite(at) && Date.now() - at < REFRESH_THROTTLE_MS;
}

/** Runs pull steps; the lists of whatever they changed reload afterwards, also when a later step failed. */
async function pullWith(merchantId: string, fullRefresh: boolean, steps: (run: PullRun) => Promise<void>): Promise<PullChanges> {
  const run = { merchantId, fullRefresh, changes: new PullChanges() };
  try {
    await steps(run);
  } finally {
    run.changes.announce();
  }
  return run.changes;
}

async function completePull(run: PullRun): Promise<void> {
  await pullAll(run);
  await writeLastRefresh(nowIso());
}

/** Holds the running flag for the duration of one complete pull. */
async function exclusive<T>(work: () => Promise<T>): Promise<T> {
  const current = work();
  running = current;
  try {
    return await current;
  } finally {
    if (running === current) running = null;
  }
}

/** The complete down-sync: base and operational data; at most once a minute unless forced. */
export async function fetchRemoteChanges(merchantId: string, options: PullOptions = {}): Promise<void> {
  if (!merchantId || !isOnline() || running) return;
  try {
    await exclusive(async () => {
      if (!options.force && (await refreshedRecently())) return;
      await pullWith(merchantId, !!options.fullRefresh, completePull);
    });
  } catch (err) {
    console.error("Down-sync failed:", err);
  }
}

export interface CatchUpResult {
  changes: PullChanges;
  /** The last complete down-sync before this one, as an ISO time, or null. */
  previousRefresh: string | null;
}

/**
 * A forced complete pull that is never dropped, for when events may have been missed: a pull already
 * running may have read its rows before the missed ones were committed, so this one waits for it and
 * then runs. Throws when it could not complete, so the caller can try again.
 */
export async function catchUpRemoteChanges(merchantId: string): Promise<CatchUpResult> {
  while (running) await running.catch(() => undefined);
  if (!isOnline()) throw new Error("offline");
  return exclusive(async () => {
    const previousRefresh = await readBookmark(LAST_REFRESH);
    return { changes: await pullWith(merchantId, false, completePull), previousRefresh };
  });
}

/** A pull staff asked for: its failure, offline included, reaches the caller so no success is shown. */
async function forcedPull(merchantId: string, fullRefresh: boolean, steps: (run: PullRun) => Promise<void>): Promise<void> {
  if (!merchantId) return;
  if (!isOnline()) throw new Error("Offline");
  await pullWith(merchantId, fullRefresh, steps);
}

export function forceSyncBaseData(merchantId: string, options: { fullRefresh?: boolean } = {}): Promise<void> {
  return forcedPull(merchantId, !!options.fullRefresh, pullBaseData);
}

export function forceSyncOperationalData(merchantId: string, options: { fullRefresh?: boolean } = {}): Promise<void> {
  return forcedPull(merchantId, !!options.fullRefresh, pullOperationalData);
}
