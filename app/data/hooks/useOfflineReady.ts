import { useEffect, useState } from "react";

interface ReadyState {
  ready: boolean;
  timedOut: boolean;
  error: unknown;
}

declare global {
  interface Window {
    __offlineReady?: Promise<ReadyState>;
    __offlineReadyState?: ReadyState;
  }
}

function current(): ReadyState {
  return window.__offlineReadyState ?? { ready: false, timedOut: false, error: null };
}

/** The boot's offline-ready state; updated on "offline-ready" and when the boot's promise settles. */
export function useOfflineReady() {
  const [state, setState] = useState(current);
  useEffect(() => {
    let active = true;
    const update = () => active && setState(current());
    window.addEventListener("offline-ready", update);
    void window.__offlineReady?.then(update, update);
    update();
    return () => {
      active = false;
      window.removeEventListener("offline-ready", update);
    };
  }, []);
  return { isBootstrapping: !state.ready, isReady: state.ready, timedOut: state.timedOut, error: state.error };
}
