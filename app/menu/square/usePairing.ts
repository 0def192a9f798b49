import { useCallback, useEffect, useRef, useState } from "react";
import { interpolate, toastStore, useI18n } from "../../core";
import { api } from "../../data";
import { errorText } from "./squareModel";

const POLL_MS = 2000;

export interface PairingCode {
  id: string;
  code: string;
  pairBy: string;
}

export type PairingPhase = "idle" | "starting" | "waiting" | "expired";

interface CodeAnswer {
  success?: boolean;
  error?: unknown;
  id?: string;
  code?: string;
  status?: string;
  pair_by?: string;
  device_id?: string;
}

/** Pairing a Square Terminal: a code from Square to type into the Terminal, followed until it is paired. */
export function usePairing(onPaired: (deviceId: string) => void) {
  const { t } = useI18n();
  const [phase, setPhase] = useState<PairingPhase>("idle");
  const [code, setCode] = useState<PairingCode | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const stopped = useRef(false);

  const stop = useCallback(() => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
  }, []);

  const fail = useCallback((error: unknown) => {
    stop();
    setPhase("idle");
    setCode(null);
    toastStore.show(interpolate(t("square.operation_failed"), { error: errorText(error) || t("square.pair_failed") }), "error");
  }, [stop, t]);

  const follow = useCallback((id: string) => {
    timer.current = setTimeout(async () => {
      try {
        const answer = (await api.getSquarePairing(id)) as CodeAnswer;
        if (stopped.current) return;
        if (answer.error !== undefined) return fail(answer.error);
        if (answer.status === "PAIRED" && answer.device_id) {
          setPhase("idle");
          setCode(null);
          onPaired(answer.device_id);
          toastStore.show(t("square.terminal_paired"), "success");
        } else if (answer.status === "EXPIRED") {
          setPhase("expired");
        } else {
          follow(id);
        }
      } catch (error) {
        if (!stopped.current) fail(error);
      }
    }, POLL_MS);
  }, [fail, onPaired, t]);

  const start = useCallback(async () => {
    stop();
    setPhase("starting");
    try {
      const answer = (await api.startSquarePairing()) as CodeAnswer;
      if (answer.error !== undefined || !answer.id || !answer.code) return fail(answer.error);
      setCode({ id: answer.id, code: answer.code, pairBy: answer.pair_by ?? "" });
      setPhase("waiting");
      follow(answer.id);
    } catch (error) {
      fail(error);
    }
  }, [fail, follow, stop]);

  const cancel = useCallback(() => {
    stop();
    setPhase("idle");
    setCode(null);
  }, [stop]);

  useEffect(() => {
    stopped.current = false;
    return () => {
      stopped.current = true;
      stop();
    };
  }, [stop]);

  return { phase, code, start, cancel };
}
