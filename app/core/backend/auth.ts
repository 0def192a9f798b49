import { decodeJwtPayload } from "./jwt";
import { send, type FetchLike } from "./http";
import type { AuthUser, BackendError, BackendResult, KeyValueStorage, Session } from "./types";

export type AuthEvent = "SIGNED_IN" | "SIGNED_OUT" | "TOKEN_REFRESHED" | "USER_UPDATED";
type Listener = (event: AuthEvent, session: Session | null) => void;

export interface AuthOptions {
  url: string;
  anonKey: string;
  fetch: FetchLike;
  storage: KeyValueStorage;
  storageKey: string;
  autoRefreshToken: boolean;
}

/** Refresh this long before the access token expires. */
const REFRESH_MARGIN_MS = 60_000;
/** After a failed refresh attempt (network down), try again this soon. */
const REFRESH_RETRY_MS = 15_000;

// A pending refresh must not keep a Node process (tests, tools) alive.
function unref(timer: ReturnType<typeof setTimeout>): ReturnType<typeof setTimeout> {
  (timer as { unref?: () => void }).unref?.();
  return timer;
}

const nowSeconds = () => Math.floor(Date.now() / 1000);

/** A refresh-token error that makes the stored session unusable, as opposed to a network failure. */
export function isSessionUnusable(error: BackendError | null): boolean {
  if (!error) return false;
  return error.status === 400 || /refresh_token/i.test(error.message);
}

export class AuthClient {
  private session: Session | null;
  private refreshing: Promise<BackendResult<{ session: Session }>> | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private listeners = new Set<Listener>();

  constructor(private readonly opts: AuthOptions) {
    this.session = this.readStored();
    this.scheduleRefresh();
  }

  /** The current session, refreshed first when it has expired or is about to. */
  async getSession(): Promise<BackendResult<{ session: Session | null }>> {
    const current = this.session;
    if (!current) return { data: { session: null }, error: null };
    if (!this.expiresSoon(current)) return { data: { session: current }, error: null };
    const refreshed = await this.refreshSession();
    if (refreshed.error) {
      if (isSessionUnusable(refreshed.error)) return { data: { session: null }, error: refreshed.error };
      // Offline: the expired session still names the user; calls will fail with the server's answer.
      return { data: { session: current }, error: null };
    }
    return { data: { session: refreshed.data!.session }, error: null };
  }

  async getUser(): Promise<BackendResult<{ user: AuthUser | null }>> {
    const { data } = await this.getSession();
    const token = data?.session?.access_token;
    if (!token) return { data: { user: null }, error: { message: "Auth session missing!", status: 401 } };
    const answer = await this.call("GET", "/user", undefined, token);
    if (answer.error) return { data: { user: null }, error: answer.error };
    return { data: { user: answer.data as AuthUser }, error: null };
  }

  async signInWithPassword(credentials: { email: string; password: string }) {
    const answer = await this.call("POST", "/token?grant_type=password", credentials);
    return this.acceptSession(answer, "SIGNED_IN");
  }

  async signUp(params: {
    email: string;
    password: string;
    options?: { data?: Record<string, unknown>; emailRedirectTo?: string };
  }): Promise<BackendResult<{ user: AuthUser | null; session: Session | null }>> {
    const body = {
      email: params.email,
      password: params.password,
      data: params.options?.data ?? {},
      redirect_to: params.options?.emailRedirectTo,
    };
    const answer = await this.call("POST", "/signup", body);
    if (answer.error) return { data: { user: null, session: null }, error: answer.error };
    const result = (answer.data ?? {}) as { user?: AuthUser; session?: Session | null };
    if (result.session?.access_token) this.store(this.normalise(result.session), "SIGNED_IN");
    return { data: { user: result.user ?? null, session: result.session ?? null }, error: null };
  }

  async resetPasswordForEmail(email: string, options: { redirectTo?: string } = {}) {
    const answer = await this.call("POST", "/recover", { email, redirect_to: options.redirectTo });
    return { data: answer.error ? null : {}, error: answer.error };
  }

  async updateUser(attributes: { password?: string; data?: Record<string, unknown> }) {
    const { data } = await this.getSession();
    const token = data?.session?.access_token;
    if (!token) return { data: { user: null }, error: { message: "Auth session missing!", status: 401 } };
    const answer = await this.call("PUT", "/user", attributes, token);
    if (answer.error) return { data: { user: null }, error: answer.error };
    const user = answer.data as AuthUser;
    if (this.session) this.store({ ...this.session, user }, "USER_UPDATED");
    return { data: { user }, error: null };
  }

  /** Adopts tokens handed over out of band (the link of a password-reset mail) after checking them. */
  async setSession(tokens: { access_token: string; refresh_token: string }) {
    const answer = await this.call("GET", "/user", undefined, tokens.access_token);
    if (answer.error) return { data: { session: null }, error: answer.error };
    const exp = Number(this.safePayload(tokens.access_token)?.exp);
    const session = this.normalise({
      ...tokens,
      token_type: "bearer",
      expires_at: Number.isFinite(exp) ? exp : undefined,
      user: answer.data as AuthUser,
    });
    this.store(session, "SIGNED_IN");
    return { data: { session }, error: null };
  }

  /** Exchanges the refresh token; concurrent callers share one request so a rotated token is never reused. */
  refreshSession(): Promise<BackendResult<{ session: Session }>> {
    if (!this.refreshing) {
      this.refreshing = this.doRefresh().finally(() => {
        this.refreshing = null;
      });
    }
    return this.refreshing;
  }

  async signOut(): Promise<{ error: BackendError | null }> {
    const token = this.session?.access_token;
    this.clear();
    if (!token) return { error: null };
    const answer = await this.call("POST", "/logout", undefined, token);
    return { error: answer.error };
  }

  onAuthStateChange(listener: Listener) {
    this.listeners.add(listener);
    return { data: { subscription: { unsubscribe: () => this.listeners.delete(listener) } } };
  }

  /** Stops the refresh timer (tests and page unload). */
  stopAutoRefresh(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }

  private async doRefresh(): Promise<BackendResult<{ session: Session }>> {
    const refreshToken = this.session?.refresh_token;
    if (!refreshToken) return { data: null, error: { message: "Auth session missing!", status: 400 } };
    const answer = await this.call("POST", "/token?grant_type=refresh_token", { refresh_token: refreshToken });
    if (answer.error) {
      // A stale answer for a token that was already replaced must not sign the user out.
      if (isSessionUnusable(answer.error) && this.session?.refresh_token === refreshToken) this.clear();
      else this.scheduleRetry();
      return { data: null, error: answer.error };
    }
    const session = this.normalise(answer.data as Session);
    this.store(session, "TOKEN_REFRESHED");
    return { data: { session }, error: null };
  }

  private async acceptSession(answer: BackendResult<unknown>, event: AuthEvent) {
    if (answer.error) return { data: { session: null, user: null }, error: answer.error };
    const session = this.normalise(answer.data as Session);
    this.store(session, event);
    return { data: { session, user: session.user }, error: null };
  }

  private async call(method: string, path: string, body?: unknown, token?: string): Promise<BackendResult<unknown>> {
    const headers: Record<string, string> = { apikey: this.opts.anonKey, "Content-Type": "application/json" };
    if (token) headers.Authorization = `Bearer ${token}`;
    const result = await send(this.opts.fetch, {
      method,
      url: `${this.opts.url}/auth/v1${path}`,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    return { data: result.data?.body ?? null, error: result.error, status: result.status };
  }

  private normalise(session: Session): Session {
    let expiresAt = session.expires_at;
    if (!expiresAt && session.expires_in) expiresAt = nowSeconds() + session.expires_in;
    if (!expiresAt) {
      const exp = Number(this.safePayload(session.access_token)?.exp);
      if (Number.isFinite(exp)) expiresAt = exp;
    }
    return { ...session, expires_at: expiresAt };
  }

  private safePayload(token: string): Record<string, unknown> | null {
    try {
      return decodeJwtPayload(token);
    } catch {
      return null;
    }
  }

  private expiresSoon(session: Session): boolean {
    return !!session.expires_at && session.expires_at * 1000 - Date.now() < REFRESH_MARGIN_MS;
  }

  private store(session: Session, event: AuthEvent): void {
    this.session = session;
    try {
      this.opts.storage.setItem(this.opts.storageKey, JSON.stringify(session));
    } catch {
      // A full or blocked storage only costs the session's survival across restarts.
    }
    this.scheduleRefresh();
    this.emit(event);
  }

  private clear(): void {
    const hadSession = this.session !== null;
    this.session = null;
    this.stopAutoRefresh();
    try {
      this.opts.storage.removeItem(this.opts.storageKey);
    } catch {
      // Nothing more to do: the in-memory session is gone.
    }
    if (hadSession) this.emit("SIGNED_OUT");
  }

  private readStored(): Session | null {
    try {
      const raw = this.opts.storage.getItem(this.opts.storageKey);
      const parsed = raw ? (JSON.parse(raw) as Session) : null;
      return parsed?.access_token && parsed.refresh_token ? parsed : null;
    } catch {
      return null;
    }
  }

  private scheduleRefresh(): void {
    this.stopAutoRefresh();
    if (!this.opts.autoRefreshToken || !this.session?.expires_at) return;
    const due = this.session.expires_at * 1000 - REFRESH_MARGIN_MS - Date.now();
    this.timer = unref(setTimeout(() => void this.refreshSession(), Math.max(0, due)));
  }

  private scheduleRetry(): void {
    this.stopAutoRefresh();
    if (!this.opts.autoRefreshToken || !this.session) return;
    this.timer = unref(setTimeout(() => void this.refreshSession(), REFRESH_RETRY_MS));
  }

  private emit(event: AuthEvent): void {
    for (const listener of this.listeners) {
      try {
        listener(event, this.session);
      } catch {
        // One faulty listener must not stop the others from hearing about the change.
      }
    }
  }
}
