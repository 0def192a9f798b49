import { interpolate, translate } from "../../core/i18n/i18n";
import type { SyncQueueEntry } from "../store/records";
import { dispatchWindowEvent } from "../util/env";

export interface RefusedChange {
  entry: SyncQueueEntry;
  /** The server's reason. */
  message: string;
  /** What staff recognise the change by, e.g. "update_order_status_safe CONFIRMED #A-102". */
  change: string;
}

const KEY = "sync.change_refused";
const FALLBACK = "The server refused a saved change ({change}): {message}";

type Listener = (refused: RefusedChange) => void;
const listeners = new Set<Listener>();

export function onChangeRefused(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function describeChange(entry: SyncQueueEntry, orderNumber?: string | null): string {
  const p = entry.payload ?? {};
  const parts = [entry.table_name, entry.action === "RPC_CALL" ? null : entry.action, p.p_status ?? p.status, orderNumber ? `#${orderNumber}` : null];
  return parts.filter(Boolean).join(" ");
}

/** Tells staff (toast, event, listeners) that a queued change left the queue without being applied. */
export function reportRefused(refused: RefusedChange): void {
  console.warn(`[Sync] server refused queue item [${refused.entry.id}] ${refused.change}:`, refused.message);
  const template = translate(KEY);
  const text = interpolate(template === KEY ? FALLBACK : template, { change: refused.change, message: refused.message });
  if (typeof window !== "undefined") window.showToast?.(text, "error");
  dispatchWindowEvent("sync-change-refused", refused);
  for (const listener of listeners) listener(refused);
}
