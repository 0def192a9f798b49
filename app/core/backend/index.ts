import { getBackendUrl, getPublishableKey } from "../config/runtimeConfig";
import { createBackendClient, type BackendClient } from "./client";
import { backendReachability, observedFetch } from "./reachability";
import type { KeyValueStorage } from "./types";

export { createBackendClient, type BackendClient, type InvokeOptions, type StorageObject } from "./client";
export { isSessionUnusable, type AuthEvent } from "./auth";
export { decodeJwtPayload } from "./jwt";
export { backendReachability, observedFetch, Reachability, type Reach } from "./reachability";
export type { AuthUser, BackendError, BackendResult, KeyValueStorage, RequestOptions, Session } from "./types";

/** In-memory storage for hosts without localStorage (Node tools and tests). */
export function memoryStorage(): KeyValueStorage {
  const map = new Map<string, string>();
  return {
    getItem: (key) => map.get(key) ?? null,
    setItem: (key, value) => void map.set(key, value),
    removeItem: (key) => void map.delete(key),
  };
}

function pageStorage(): KeyValueStorage {
  try {
    if (typeof localStorage !== "undefined") return localStorage;
  } catch {
    // Access to localStorage can throw when storage is disabled.
  }
  return memoryStorage();
}

function createDefaultClient(): BackendClient {
  const url = getBackendUrl() || "";
  const anonKey = getPublishableKey() || "";
  if (!url) console.warn("[config] backend url is missing; review the page's __DANTRO_CONFIG__ block");
  if (!anonKey) console.warn("[config] publishable key (anonKey) is missing; review the page's __DANTRO_CONFIG__ block");
  const fetch = observedFetch((input, init) => globalThis.fetch(input, init));
  if (url) backendReachability.probeWith(() => fetch(`${url.replace(/\/+$/, "")}/health`, { cache: "no-store" }).catch(() => undefined));
  watchNetworkFlag();
  return createBackendClient({ url, anonKey, storage: pageStorage(), storageKey: "m_vorel_sb_auth_token", fetch });
}

/** The system's network flag changing is a reason to ask the backend again, never an answer. */
function watchNetworkFlag(): void {
  if (typeof window === "undefined") return;
  window.addEventListener("online", () => backendReachability.hint());
  window.addEventListener("offline", () => backendReachability.hint());
}

let instance: BackendClient | null = null;

/** The one client of the console, created on first use from the effective configuration. */
export function getBackendClient(): BackendClient {
  instance ??= createDefaultClient();
  return instance;
}

/** Replaces the shared client (Node tests and tools point it at their own stack). */
export function setBackendClient(client: BackendClient): void {
  instance = client;
}

/** The shared client; property reads go to the current instance so a replacement is seen everywhere. */
export const backendClient: BackendClient = new Proxy({} as BackendClient, {
  get: (_target, prop) => Reflect.get(getBackendClient(), prop),
});
