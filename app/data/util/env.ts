import { backendReachability } from "../../core/backend";

/** Whether the backend answers, as the console's latest exchange with it showed. */
export function isOnline(): boolean {
  return backendReachability.get() === "online";
}

/** Dispatches a window event without payload; a no-op outside a page. */
export function dispatchWindowEvent(name: string, detail?: unknown): void {
  if (typeof window === "undefined" || typeof window.dispatchEvent !== "function") return;
  window.dispatchEvent(detail === undefined ? new Event(name) : new CustomEvent(name, { detail }));
}

/** The console's own timestamps: UTC with milliseconds and "Z". */
export const nowIso = (): string => new Date().toISOString();
