/** The error value every backend answer may carry; `status` is 0 when the request never got an answer. */
export interface BackendError {
  message: string;
  code?: string;
  status?: number;
  details?: unknown;
}

export interface BackendResult<T> {
  data: T | null;
  error: BackendError | null;
  count?: number | null;
  status?: number;
}

/** Key-value storage the session is persisted in (the page's localStorage, or a memory map in Node). */
export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export interface AuthUser {
  id: string;
  email?: string;
  app_metadata?: { merchant_id?: string | null; [key: string]: unknown };
  user_metadata?: Record<string, unknown>;
  [key: string]: unknown;
}

export interface Session {
  access_token: string;
  token_type?: string;
  expires_in?: number;
  /** Epoch seconds. */
  expires_at?: number;
  refresh_token: string;
  user: AuthUser;
}

export interface RequestOptions {
  /** Sent as `Idempotency-Key` so a retried write is applied once. */
  idempotencyKey?: string;
  signal?: AbortSignal;
}
