import { useCallback, useEffect, useState } from "react";

export type LaterParts = typeof import("./later");

let loading: Promise<LaterParts> | null = null;

/** One fetch for the whole page; a failed one is asked again on the next try. */
function loadLaterParts(): Promise<LaterParts> {
  loading ??= import("./later").catch((error: unknown) => {
    loading = null;
    throw error;
  });
  return loading;
}

export type Later = { parts: LaterParts | null; failed: boolean; retry: () => void };

/**
 * The page's later parts (sheets, the moved-order view), asked for once the first render is on
 * screen; `failed` when they could not be fetched (the phone went offline), until `retry`.
 */
export function useLaterParts(): Later {
  const [state, setState] = useState<{ parts: LaterParts | null; failed: boolean }>({ parts: null, failed: false });
  const retry = useCallback(() => {
    setState((s) => ({ ...s, failed: false }));
    loadLaterParts().then((parts) => setState({ parts, failed: false }), () => setState({ parts: null, failed: true }));
  }, []);
  useEffect(retry, [retry]);
  return { ...state, retry };
}
