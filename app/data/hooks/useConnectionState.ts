import { useSyncExternalStore } from "react";
import { backendReachability, type Reach } from "../../core/backend";
import { getDb } from "../store/db";
import { useLocalLiveQuery } from "./useLocalLiveQuery";

export type ConnectionPhase = "online" | "offline" | "syncing";

export interface ConnectionState {
  phase: ConnectionPhase;
  /** Writes made here that the backend has not taken yet. */
  waiting: number;
}

/** Offline while the backend does not answer; syncing while it answers and writes still wait. */
export function connectionPhase(reach: Reach, waiting: number): ConnectionPhase {
  if (reach === "offline") return "offline";
  return waiting > 0 ? "syncing" : "online";
}

const subscribe = (listener: () => void) => backendReachability.subscribe(listener);

/** The console's connection to its backend, live. */
export function useConnectionState(): ConnectionState {
  const reach = useSyncExternalStore(subscribe, () => backendReachability.get());
  const { data: waiting = 0 } = useLocalLiveQuery(() => getDb().syncQueue.count(), [], { initialData: 0, waitForBootstrap: false });
  return { phase: connectionPhase(reach, waiting), waiting };
}

/** Runs `work` each time the backend answers again after it did not. */
export function onBackendOnline(work: () => void): () => void {
  return backendReachability.subscribe((state) => state === "online" && work());
}
