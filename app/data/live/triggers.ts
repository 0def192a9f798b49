import { backendReachability } from "../../core/backend";
import { desktopShell } from "../../core/shell/bridge";
import { fetchRemoteChanges, triggerUpSync } from "../sync";
import { dispatchWindowEvent } from "../util/env";
import { INVALIDATION_LISTS } from "../hooks/events";

/** One synchronisation pass: pull (throttled), push the queue, and let every list reload. */
export async function syncPass(merchantId: string): Promise<void> {
  await fetchRemoteChanges(merchantId);
  await triggerUpSync();
  for (const list of INVALIDATION_LISTS) dispatchWindowEvent(`invalidate-${list}`);
}

/** Focus, visibility, network and backend-reachability triggers; answers the function that removes them. */
export function installSyncTriggers(merchantId: string): () => void {
  const onVisible = () => {
    if (document.visibilityState !== "visible") return;
    console.log("[Sync] visibilitychange → syncing…");
    void syncPass(merchantId);
  };
  const onOnline = () => {
    console.log("[Sync] network restored → syncing…");
    void syncPass(merchantId);
  };
  document.addEventListener("visibilitychange", onVisible);
  window.addEventListener("online", onOnline);
  // The backend answering again is what counts: the system's flag may never change on a local network.
  const unsubscribeReach = backendReachability.subscribe((state) => state === "online" && onOnline());
  let unsubscribeFocus: (() => void) | null = null;
  let removed = false;
  void subscribeFocus(merchantId).then((unsubscribe) => {
    if (removed) unsubscribe?.();
    else unsubscribeFocus = unsubscribe;
  });
  return () => {
    removed = true;
    document.removeEventListener("visibilitychange", onVisible);
    window.removeEventListener("online", onOnline);
    unsubscribeReach();
    unsubscribeFocus?.();
  };
}

async function subscribeFocus(merchantId: string): Promise<(() => void) | null> {
  try {
    const shell = desktopShell();
    if (!shell?.onFocusChanged) throw new Error("the shell offers no focus notification");
    return await shell.onFocusChanged((focused) => {
      if (!focused) return;
      console.log("[Sync] window gained focus → syncing…");
      void syncPass(merchantId);
    });
  } catch (err) {
    console.warn("[Sync] window focus notification unavailable:", err);
    return null;
  }
}
