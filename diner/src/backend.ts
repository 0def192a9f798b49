import { deployment } from "./config";

/**
 * A refusal: the backend's English text, and the stable code and parameters it gave (the page words a
 * code it knows in the reader's language). An answer that never arrived has the code `unreachable`.
 */
export interface Refusal {
  error: string;
  code?: string;
  params?: Record<string, unknown>;
}

/**
 * Every call answers a value or a refusal; nothing throws. `unknown` marks an answer that never arrived
 * (network failure, or a gateway's 5xx): a write may or may not have been stored.
 */
export type Answer<T> = { data: T; error: null } | ({ data: null; unknown?: true } & Refusal);

/**
 * Calls a diner procedure; a `{success: false, message}` answer and any HTTP or network failure become
 * `error`. A write passes its `idempotencyKey`, so the backend runs it once however often it is sent.
 */
export async function callDiner<T>(name: string, args: Record<string, unknown>, idempotencyKey?: string): Promise<Answer<T>> {
  const { url, anonKey } = deployment();
  const headers: Record<string, string> = { apikey: anonKey, "content-type": "application/json" };
  if (idempotencyKey) headers["idempotency-key"] = idempotencyKey;
  return answerOf<T>(fetch(`${url}/db/v1/rpc/${name}`, { method: "POST", headers, body: JSON.stringify(args) }));
}

declare global {
  interface Window {
    /** The table's first read, asked for by the page's head before its scripts arrived. */
    __DINER_TABLE__?: Promise<Response>;
  }
}

/** The first read of the table, taken once: the head's early request when there was one. */
export function firstTableRead<T>(token: string): Promise<Answer<T>> {
  const early = window.__DINER_TABLE__;
  window.__DINER_TABLE__ = undefined;
  return early ? answerOf<T>(early) : callDiner<T>("diner_get_table", { p_token: token });
}

const UNREACHABLE = "unreachable";

async function answerOf<T>(request: Promise<Response>): Promise<Answer<T>> {
  try {
    const res = await request;
    const body = await res.json().catch(() => null);
    if (res.status >= 500) return { data: null, error: `HTTP ${res.status}`, code: UNREACHABLE, unknown: true };
    if (!res.ok) {
      const code = typeof body?.error?.code === "string" ? { code: body.error.code } : {};
      return { data: null, error: body?.message ?? body?.error?.message ?? `HTTP ${res.status}`, ...code };
    }
    if (body?.success === false) {
      const coded = typeof body.code === "string" ? { code: body.code, params: body.params ?? {} } : {};
      return { data: null, error: String(body.message ?? "Refused"), ...coded };
    }
    return { data: body as T, error: null };
  } catch (e) {
    return { data: null, error: e instanceof Error ? e.message : String(e), code: UNREACHABLE, unknown: true };
  }
}
