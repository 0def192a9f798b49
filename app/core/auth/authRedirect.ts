import { backendClient } from "../backend";

/** The route an e-mail link's type leads to once its tokens are taken in. */
const ROUTE_BY_TYPE: Record<string, string> = { recovery: "/reset-password", signup: "/login" };

export interface AuthRedirect {
  route: string;
  tokens: { access_token: string; refresh_token: string } | null;
}

/**
 * Reads the fragment an account e-mail link returns with ("#access_token=…&type=recovery", or
 * "#error=…" for a used or expired link). Null for an ordinary route fragment.
 */
export function parseAuthRedirect(hash: string): AuthRedirect | null {
  const text = hash.replace(/^#/, "");
  if (!/^(access_token|error)=/.test(text)) return null;
  const params = new URLSearchParams(text);
  const type = params.get("type") ?? "recovery";
  const route = ROUTE_BY_TYPE[type] ?? "/login";
  const access = params.get("access_token");
  const refresh = params.get("refresh_token");
  return { route, tokens: access && refresh ? { access_token: access, refresh_token: refresh } : null };
}

let pending: Promise<void> = Promise.resolve();

/**
 * Takes the tokens out of the address bar before the router sees it (they must not linger in history)
 * and adopts them as the session. Pages that depend on the session await `authRedirectSettled`.
 */
export function consumeAuthRedirect(): void {
  const redirect = parseAuthRedirect(window.location.hash);
  if (!redirect) return;
  window.history.replaceState(null, "", `${window.location.pathname}${window.location.search}#${redirect.route}`);
  if (redirect.tokens) {
    pending = backendClient.auth.setSession(redirect.tokens).then(
      ({ error }) => {
        if (error) console.warn("[auth] link session rejected:", error.message);
      },
      (error) => console.warn("[auth] link session failed:", error),
    );
  }
}

export const authRedirectSettled = (): Promise<void> => pending;
