/** Whether the platform believes it is online; hosts without the notion count as online. */
export function isOnline(): boolean {
  return typeof navigator === "undefined" || navigator.onLine !== false;
}

/** Dispatches a window event without payload; a no-op outside a page. */
export function dispatchWindowEvent(name: string, detail?: unknown): void {
  if (typeof window === "undefined" || typeof window.dispatchEvent !== "function") return;
  window.dispatchEvent(detail === undefined ? new Event(name) : new CustomEvent(name, { detail }));
}

/** The console's own timestamps: UTC with milliseconds and "Z". */
export const nowIso = (): string => new Date().toISOString();
