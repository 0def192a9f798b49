import { useEffect, useRef } from "react";

export const INVALIDATION_LISTS = [
  "orders", "tables", "home-stats", "service-requests", "categories", "items", "printers", "modifier-groups",
] as const;
export type InvalidationList = (typeof INVALIDATION_LISTS)[number];

/** Tells the hooks that a list changed (after a write made outside the local store). */
export function invalidate(list: InvalidationList): void {
  window.dispatchEvent(new Event(`invalidate-${list}`));
}

/** Calls the latest handler on each of the named window events. */
export function useWindowEvents(names: readonly string[], handler: (event: Event) => void): void {
  const latest = useRef(handler);
  latest.current = handler;
  const key = names.join("|");
  useEffect(() => {
    const listener = (event: Event) => latest.current(event);
    const events = key.split("|");
    for (const name of events) window.addEventListener(name, listener);
    return () => {
      for (const name of events) window.removeEventListener(name, listener);
    };
  }, [key]);
}
