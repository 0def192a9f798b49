import { useCallback, useEffect, useRef, useState } from "react";

const bridge = () => import("../shell/bridge");

async function run(command: string, failure: string) {
  try {
    await (await bridge()).invoke(command);
  } catch (error) {
    console.debug(failure, error);
  }
}

export const closeWindow = () => run("close_window", "Failed to close window:");

const CLOSE_REQUESTED = "vorel-close-requested";

/** Asks before closing: the signed-in console's own close button comes here. */
export const requestClose = () => window.dispatchEvent(new Event(CLOSE_REQUESTED));

/**
 * While mounted, every way of closing the window (its close button, the desktop's, Alt+F4) calls
 * `ask` instead of closing at once.
 */
export function useCloseGuard(ask: () => void): void {
  const latest = useRef(ask);
  latest.current = ask;
  useEffect(() => {
    const listener = () => latest.current();
    window.addEventListener(CLOSE_REQUESTED, listener);
    let off: (() => void) | undefined;
    let gone = false;
    void bridge().then(({ desktopShell, invoke }) => {
      if (gone) return;
      off = desktopShell()?.onCloseRequested?.(listener);
      invoke("set_close_guard", { guarded: true }).catch((error) => console.debug("No close guard:", error));
    });
    return () => {
      gone = true;
      window.removeEventListener(CLOSE_REQUESTED, listener);
      off?.();
      void bridge().then(({ invoke }) => invoke("set_close_guard", { guarded: false }).catch(() => undefined));
    };
  }, []);
}
export const minimizeWindow = () => run("minimize_window", "Failed to minimize window:");

/** The window's maximized state, read at mount and after every resize. */
export function useMaximized() {
  const [maximized, setMaximized] = useState(false);
  useEffect(() => {
    let cancelled = false;
    let unsubscribe: (() => void) | undefined;
    const read = () =>
      void bridge()
        .then((b) => b.isMaximized())
        .then((value) => !cancelled && setMaximized(value))
        .catch(() => {});
    read();
    void bridge()
      .then((b) => b.onResized(read))
      .then((off) => (cancelled ? off() : (unsubscribe = off)))
      .catch(() => {});
    return () => {
      cancelled = true;
      unsubscribe?.();
    };
  }, []);
  // Flipped at once; the resize notification that follows re-reads the real state.
  const toggle = useCallback(async () => {
    setMaximized((value) => !value);
    await run("toggle_maximize_window", "Failed to toggle maximize window:");
  }, []);
  return { maximized, toggle };
}

/** Asks the desktop to draw attention to the window while an alert waits; nothing in a browser. */
export const setWindowAttention = async (urgent: boolean) => {
  try {
    await (await bridge()).invoke("set_window_attention", { urgent });
  } catch (error) {
    console.debug("Failed to set window attention:", error);
  }
};
