export interface OfflineReadyState {
  ready: boolean;
  timedOut: boolean;
  error: unknown;
}

declare global {
  interface Window {
    __offlineReady?: Promise<OfflineReadyState>;
    __offlineReadyState?: OfflineReadyState;
  }
}

export const BOOT_SYNC_LIMIT_MS = 2000;

export interface SessionLike {
  user?: { app_metadata?: { merchant_id?: string | null } | null } | null;
}

export interface BootSyncDeps {
  checkAuth: () => Promise<SessionLike | null>;
  fetchRemoteChanges: (merchantId: string, options: { force: boolean }) => Promise<unknown>;
  pruneOldLocalOrders: (days: number) => Promise<unknown>;
  pruneOldLocalServiceRequests: (days: number) => Promise<unknown>;
}

/**
 * Publishes the offline-ready promise and runs the boot synchronisation. The interface never waits
 * longer than the limit: the first of completion, failure or time-out marks the boot ready, once.
 */
export function startOfflineReady(deps: BootSyncDeps, limitMs = BOOT_SYNC_LIMIT_MS): Promise<OfflineReadyState> {
  let resolve!: (state: OfflineReadyState) => void;
  const promise = new Promise<OfflineReadyState>((r) => (resolve = r));
  window.__offlineReady = promise;
  window.__offlineReadyState = { ready: false, timedOut: false, error: null };
  let marked = false;
  const markReady = (timedOut: boolean, error: unknown) => {
    if (marked) return;
    marked = true;
    const state = { ready: true, timedOut, error };
    window.__offlineReadyState = state;
    resolve(state);
    window.dispatchEvent(new Event("offline-ready"));
  };
  const timer = setTimeout(() => markReady(true, null), limitMs);
  void (async () => {
    try {
      const session = await deps.checkAuth();
      const merchantId = session?.user?.app_metadata?.merchant_id;
      if (merchantId) {
        await deps.fetchRemoteChanges(merchantId, { force: true });
        await Promise.all([deps.pruneOldLocalServiceRequests(2), deps.pruneOldLocalOrders(2)]);
      }
      markReady(false, null);
    } catch (error) {
      console.error("Sync Service Init Error:", error);
      markReady(false, error);
    } finally {
      clearTimeout(timer);
    }
  })();
  return promise;
}
