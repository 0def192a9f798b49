import type { Answer } from "./backend";

/**
 * A diner's write as first sent: the same key and the same body on every attempt, so the backend
 * answers a repeat with the first answer instead of storing it again.
 */
export interface PendingWrite {
  key: string;
  name: string;
  args: Record<string, unknown>;
}

/** Where writes wait for their answer, kept across a reload (the page's localStorage). */
export interface WriteStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

const storeKey = (token: string) => `vorel.diner.writes.${token}`;

/** A random key (crypto.randomUUID needs a secure context, which a phone on the restaurant's network may lack). */
export function newKey(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return [...bytes].map((b) => b.toString(16).padStart(2, "0")).join("");
}

export function pendingWrites(store: WriteStore, token: string): PendingWrite[] {
  try {
    const list = JSON.parse(store.getItem(storeKey(token)) ?? "[]");
    return Array.isArray(list) ? list.filter((w) => typeof w?.key === "string" && typeof w?.name === "string") : [];
  } catch {
    return [];
  }
}

function save(store: WriteStore, token: string, list: PendingWrite[]) {
  try {
    if (list.length === 0) store.removeItem(storeKey(token));
    else store.setItem(storeKey(token), JSON.stringify(list));
  } catch {
    // A full or refused store still lets this page deliver the write; only a reload would forget it.
  }
}

export function remember(store: WriteStore, token: string, write: PendingWrite) {
  save(store, token, [...pendingWrites(store, token).filter((w) => w.key !== write.key), write]);
}

export function forget(store: WriteStore, token: string, key: string) {
  save(store, token, pendingWrites(store, token).filter((w) => w.key !== key));
}

export const RETRY_FIRST_MS = 1000;
export const RETRY_CAP_MS = 15_000;

export interface Delivery {
  /** Sends once; the call answers `unknown` when no answer came back. */
  call(write: PendingWrite): Promise<Answer<unknown>>;
  /** Told each time an attempt ended without an answer, before the next one is made. */
  checking(): void;
  /** Waits before the next attempt; resolves early when the network comes back. */
  wait(ms: number): Promise<void>;
  /** True once the page no longer wants the answer (it ended or was left). */
  stopped(): boolean;
}

/**
 * Sends the write until an answer arrives, with the same key each time, waiting 1 s doubling to 15 s
 * between attempts; answers null when stopped before any answer came.
 */
export async function deliver<T>(write: PendingWrite, d: Delivery): Promise<Answer<T> | null> {
  let delay = RETRY_FIRST_MS;
  for (;;) {
    const answer = await d.call(write);
    if (!("unknown" in answer && answer.unknown)) return answer as Answer<T>;
    if (d.stopped()) return null;
    d.checking();
    await d.wait(delay);
    if (d.stopped()) return null;
    delay = Math.min(delay * 2, RETRY_CAP_MS);
  }
}
