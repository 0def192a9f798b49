import { useSyncExternalStore } from "react";
import { getLanguage } from "../i18n/i18n";
import { dateFormat } from "../i18n/intlFormats";
import { MERCHANT_CHANGED_EVENT } from "./currency";

const MERCHANT_CACHE_KEY = "m_vorel_merchant";

/** A zone name the platform knows, else "UTC", so drawing a time never throws. */
export function validZone(zone: unknown): string {
  if (typeof zone !== "string" || !zone.trim()) return "UTC";
  try {
    dateFormat("en-US", { timeZone: zone.trim() });
    return zone.trim();
  } catch {
    return "UTC";
  }
}

/** The store's time zone, from the cached merchant record. */
export function storeZone(): string {
  try {
    const raw = localStorage.getItem(MERCHANT_CACHE_KEY);
    return validZone(raw ? (JSON.parse(raw) as { timezone?: unknown } | null)?.timezone : null);
  } catch {
    return "UTC";
  }
}

export type TimeStyle = "datetime" | "date" | "day" | "time";

const STYLES: Readonly<Record<TimeStyle, Intl.DateTimeFormatOptions>> = {
  datetime: { dateStyle: "medium", timeStyle: "short" },
  date: { dateStyle: "medium" },
  day: { month: "short", day: "numeric" },
  time: { hour: "2-digit", minute: "2-digit" },
};

/** An instant as staff read it: in the store's zone, in the interface language's format. */
export function formatStoreTime(at: Date | string | number, style: TimeStyle = "datetime", lang: string = getLanguage(), zone = storeZone()): string {
  const date = at instanceof Date ? at : new Date(at);
  if (!Number.isFinite(date.getTime())) return "";
  return dateFormat(lang, { ...STYLES[style], timeZone: validZone(zone) }).format(date);
}

function onStoreChanged(listener: () => void): () => void {
  window.addEventListener(MERCHANT_CHANGED_EVENT, listener);
  return () => window.removeEventListener(MERCHANT_CHANGED_EVENT, listener);
}

/** The store's zone, following a change of its settings. */
export function useStoreZone(): string {
  return useSyncExternalStore(onStoreChanged, storeZone, storeZone);
}
