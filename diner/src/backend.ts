import { deployment } from "./config";

/**
 * Every call answers a value or the backend's message; nothing throws. `unknown` marks an answer that
 * never arrived (network failure, or a gateway's 5xx): a write may or may not have been stored.
 */
export type Answer<T> = { data: T; error: null } | { data: null; error: string; unknown?: true };

/**
 * Calls a diner procedure; a `{success: false, message}` answer and any HTTP or network failure become
 * `error`. A write passes its `idempotencyKey`, so the backend runs it once however often it is sent.
 */
export async function callDiner<T>(name: string, args: Record<string, unknown>, idempotencyKey?: string): Promise<Answer<T>> {
  const { url, anonKey } = deployment();
  const headers: Record<string, string> = { apikey: anonKey, "content-type": "application/json" };
  if (idempotencyKey) headers["idempotency-key"] = idempotencyKey;
  try {
    const res = await fetch(`${url}/db/v1/rpc/${name}`, { method: "POST", headers, body: JSON.stringify(args) });
    const body = await res.json().catch(() => null);
    if (res.status >= 500) return { data: null, error: `HTTP ${res.status}`, unknown: true };
    if (!res.ok) return { data: null, error: body?.message ?? body?.error?.message ?? `HTTP ${res.status}` };
    if (body?.success === false) return { data: null, error: String(body.message ?? "Refused") };
    return { data: body as T, error: null };
  } catch (e) {
    return { data: null, error: e instanceof Error ? e.message : String(e), unknown: true };
  }
}
