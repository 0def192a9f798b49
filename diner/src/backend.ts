import { deployment } from "./config";

/** Every call answers a value or the backend's message; nothing throws. */
export type Answer<T> = { data: T; error: null } | { data: null; error: string };

/** Calls a diner procedure; a `{success: false, message}` answer and any HTTP or network failure become `error`. */
export async function callDiner<T>(name: string, args: Record<string, unknown>): Promise<Answer<T>> {
  const { url, anonKey } = deployment();
  try {
    const res = await fetch(`${url}/db/v1/rpc/${name}`, {
      method: "POST",
      headers: { apikey: anonKey, "content-type": "application/json" },
      body: JSON.stringify(args),
    });
    const body = await res.json().catch(() => null);
    if (!res.ok) return { data: null, error: body?.message ?? body?.error?.message ?? `HTTP ${res.status}` };
    if (body?.success === false) return { data: null, error: String(body.message ?? "Refused") };
    return { data: body as T, error: null };
  } catch (e) {
    return { data: null, error: e instanceof Error ? e.message : String(e) };
  }
}
