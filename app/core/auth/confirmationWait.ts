import { useEffect, useRef } from "react";
import { backendClient, type Session } from "../backend";

/** Well under the backend's ten sign-in attempts per address a minute. */
export const CONFIRMATION_RETRY_MS = 10_000;

/**
 * While the owner confirms the e-mail address in a browser, the console tries the sign-in again now
 * and then (and when its window gets the focus back), and hands over the session once it succeeds, so
 * the console carries on by itself instead of waiting at its sign-in page.
 */
export function useSignInOnceConfirmed(active: boolean, email: string, password: string, onSession: (session: Session) => void): void {
  const latest = useRef(onSession);
  latest.current = onSession;
  useEffect(() => {
    if (!active || !email || !password) return;
    let stopped = false;
    let running = false;
    let last = Date.now();
    const attempt = async () => {
      if (stopped || running) return;
      running = true;
      last = Date.now();
      try {
        const { data, error } = await backendClient.auth.signInWithPassword({ email, password });
        if (!stopped && !error && data?.session) {
          stopped = true;
          latest.current(data.session);
        }
      } catch (error) {
        console.debug("Sign-in after confirmation not yet possible:", error);
      } finally {
        running = false;
      }
    };
    const timer = setInterval(() => void attempt(), CONFIRMATION_RETRY_MS);
    const onFocus = () => {
      if (Date.now() - last >= CONFIRMATION_RETRY_MS / 2) void attempt();
    };
    window.addEventListener("focus", onFocus);
    return () => {
      stopped = true;
      clearInterval(timer);
      window.removeEventListener("focus", onFocus);
    };
  }, [active, email, password]);
}
