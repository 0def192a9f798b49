import { AuthClient } from "./auth";
import { send, type FetchLike } from "./http";
import { QueryBuilder, type WireQuery } from "./queryBuilder";
import type { BackendError, BackendResult, KeyValueStorage, RequestOptions } from "./types";

export interface BackendClientOptions {
  url: string;
  anonKey: string;
  storage: KeyValueStorage;
  storageKey?: string;
  autoRefreshToken?: boolean;
  fetch?: FetchLike;
}

export interface InvokeOptions {
  body?: unknown;
  headers?: Record<string, string>;
  method?: string;
}

export interface UploadOptions {
  upsert?: boolean;
  contentType?: string;
  cacheControl?: string;
}

export interface StorageObject {
  name: string;
  [key: string]: unknown;
}

const encodePath = (path: string) => path.split("/").map(encodeURIComponent).join("/");

/** Whatever goes wrong on the way (a body that cannot be encoded, say) becomes an error value. */
async function safely<T>(work: () => Promise<BackendResult<T>>): Promise<BackendResult<T>> {
  try {
    return await work();
  } catch (err) {
    return { data: null, error: { message: err instanceof Error ? err.message : String(err) } };
  }
}

export function createBackendClient(opts: BackendClientOptions) {
  const baseUrl = opts.url.replace(/\/+$/, "");
  const fetchImpl: FetchLike = opts.fetch ?? ((input, init) => fetch(input, init));
  const auth = new AuthClient({
    url: baseUrl,
    anonKey: opts.anonKey,
    fetch: fetchImpl,
    storage: opts.storage,
    storageKey: opts.storageKey ?? "m_vorel_sb_auth_token",
    autoRefreshToken: opts.autoRefreshToken ?? true,
  });

  async function headers(extra: Record<string, string> = {}, options: RequestOptions = {}) {
    const { data } = await auth.getSession();
    const out: Record<string, string> = { apikey: opts.anonKey, ...extra };
    const token = data?.session?.access_token;
    if (token && !out.Authorization) out.Authorization = `Bearer ${token}`;
    if (options.idempotencyKey) out["Idempotency-Key"] = options.idempotencyKey;
    return out;
  }

  async function postJson(path: string, body: unknown, options: RequestOptions): Promise<BackendResult<unknown>> {
    const result = await send(fetchImpl, {
      method: "POST",
      url: `${baseUrl}${path}`,
      headers: await headers({ "Content-Type": "application/json" }, options),
      body: JSON.stringify(body ?? {}),
      signal: options.signal,
    });
    return { data: result.data?.body ?? null, error: result.error, status: result.status };
  }

  async function runQuery(query: WireQuery, options: RequestOptions): Promise<BackendResult<unknown>> {
    const result = await safely(() => postJson("/db/v1/query", query, options));
    if (result.error) return { data: null, error: result.error, count: null, status: result.status };
    const body = (result.data ?? {}) as { data?: unknown; count?: number };
    return { data: body.data ?? null, error: null, count: body.count ?? null, status: result.status };
  }

  // eslint-disable-next-line @typescript-eslint/no-explicit-any
  function from<T = any>(table: string): QueryBuilder<T> {
    return new QueryBuilder<T>(runQuery, table);
  }

  /** Calls a remote procedure with named arguments; its JSON answer is `data`. */
  // eslint-disable-next-line @typescript-eslint/no-explicit-any
  async function rpc<T = any>(name: string, args: object = {}, options: RequestOptions = {}): Promise<BackendResult<T>> {
    return (await safely(() => postJson(`/db/v1/rpc/${encodeURIComponent(name)}`, args, options))) as BackendResult<T>;
  }

  const functions = {
    // eslint-disable-next-line @typescript-eslint/no-explicit-any
    async invoke<T = any>(name: string, options: InvokeOptions = {}): Promise<BackendResult<T>> {
      const result = await safely(async () => send(fetchImpl, {
        method: options.method ?? "POST",
        url: `${baseUrl}/functions/v1/${name.split("/").map(encodeURIComponent).join("/")}`,
        headers: await headers({ "Content-Type": "application/json", ...options.headers }),
        body: options.body === undefined ? undefined : JSON.stringify(options.body),
      }));
      const data = result.data ? (result.data.body === undefined ? result.data.text : result.data.body) : null;
      return { data: data as T, error: result.error, status: result.status };
    },
  };

  const storage = {
    from(bucket: string) {
      return {
        async upload(path: string, file: Blob, options: UploadOptions = {}): Promise<BackendResult<{ path: string }>> {
          const extra: Record<string, string> = {
            "Content-Type": options.contentType ?? (file.type || "application/octet-stream"),
            "Cache-Control": `max-age=${options.cacheControl ?? "3600"}`,
          };
          if (options.upsert) extra["x-upsert"] = "true";
          const result = await send(fetchImpl, {
            method: "PUT",
            url: `${baseUrl}/storage/v1/object/${encodeURIComponent(bucket)}/${encodePath(path)}`,
            headers: await headers(extra),
            body: file,
          });
          return { data: result.error ? null : { path }, error: result.error, status: result.status };
        },
        async list(folder = "", options: { limit?: number } = {}): Promise<BackendResult<StorageObject[]>> {
          const query = options.limit ? `?limit=${options.limit}` : "";
          const result = await send(fetchImpl, {
            method: "GET",
            url: `${baseUrl}/storage/v1/list/${encodeURIComponent(bucket)}/${encodePath(folder)}${query}`,
            headers: await headers(),
          });
          if (result.error) return { data: null, error: result.error, status: result.status };
          const body = result.data!.body as StorageObject[] | { data?: StorageObject[] } | null;
          const list = Array.isArray(body) ? body : (body?.data ?? []);
          return { data: list, error: null, status: result.status };
        },
        getPublicUrl(path: string) {
          return { data: { publicUrl: `${baseUrl}/storage/v1/public/${encodeURIComponent(bucket)}/${encodePath(path)}` } };
        },
      };
    },
  };

  return { url: baseUrl, anonKey: opts.anonKey, auth, from, rpc, functions, storage };
}

export type BackendClient = ReturnType<typeof createBackendClient>;
export type { BackendError };
