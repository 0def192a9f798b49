import { liveQuery } from "dexie";
import { useEffect, useRef, useState } from "react";
import { isOnline } from "../util/env";
import { useOfflineReady } from "./useOfflineReady";

export interface LiveQueryOptions<T> {
  enabled?: boolean;
  initialData?: T;
  staleData?: boolean;
  waitForBootstrap?: boolean;
  emptyCheck?: (data: T) => boolean;
  emptyRecovery?: () => Promise<unknown>;
}

const isEmpty = (data: unknown) => Array.isArray(data) && data.length === 0;

/** A query over the local store, re-run whenever a table it read changes. */
export function useLocalLiveQuery<T>(query: () => Promise<T>, deps: readonly unknown[], options: LiveQueryOptions<T> = {}) {
  const { enabled = true, initialData, staleData = true, waitForBootstrap = true } = options;
  const { isBootstrapping } = useOfflineReady();
  const blocked = waitForBootstrap && isBootstrapping;
  const [data, setData] = useState<T | undefined>(initialData);
  const [error, setError] = useState<unknown>(null);
  const [phase, setPhase] = useState<"idle" | "initial" | "refreshing">("idle");
  const [hasFirstValue, setHasFirstValue] = useState(false);
  // False from the render that enables the query until its subscription starts, which would otherwise
  // read as loaded and show an empty list for a moment.
  const [subscribed, setSubscribed] = useState(false);
  const hasValue = useRef(false);
  const latest = useRef(options);
  latest.current = options;

  useEffect(() => {
    if (!enabled || blocked) {
      setSubscribed(false);
      return;
    }
    setSubscribed(true);
    if (!staleData) {
      setData(initialData);
      hasValue.current = false;
    }
    setPhase(hasValue.current ? "refreshing" : "initial");
    let recovered = false;
    const subscription = liveQuery(query).subscribe({
      next: (value) => {
        hasValue.current = true;
        setHasFirstValue(true);
        setData(value);
        setError(null);
        setPhase("idle");
        const { emptyCheck, emptyRecovery } = latest.current;
        const empty = emptyCheck ? emptyCheck(value) : isEmpty(value);
        if (!recovered && empty && emptyRecovery && isOnline()) {
          recovered = true;
          void emptyRecovery().catch(() => undefined);
        }
      },
      error: (err) => {
        setError(err);
        setPhase("idle");
      },
    });
    return () => subscription.unsubscribe();
    // The query closes over `deps`; re-subscribing on them is the point.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [enabled, blocked, staleData, ...deps]);

  return {
    data,
    isLoading: blocked || phase !== "idle" || (enabled && !subscribed),
    isInitialLoading: phase === "initial",
    isRefreshing: phase === "refreshing",
    hasFirstValue,
    isBootstrapping: blocked,
    error,
  };
}
