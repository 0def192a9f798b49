import { dateFormat, formatStoreTime, validZone } from "../../core";

const MINUTE = 60_000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

const elapsed = (iso: unknown, now: number): number | null => {
  const at = typeof iso === "string" && iso ? Date.parse(iso) : NaN;
  return Number.isFinite(at) ? Math.max(0, now - at) : null;
};

/** Board chip: "now", "Nm", "Nh". */
export function boardAge(iso: unknown, nowText: string, now = Date.now()): string {
  const ms = elapsed(iso, now);
  if (ms === null) return "";
  if (ms < MINUTE) return nowText;
  if (ms < HOUR) return `${Math.floor(ms / MINUTE)}m`;
  return `${Math.floor(ms / HOUR)}h`;
}

/** Detail modal: like the board under a day, then "Mar 5". */
export function modalAge(iso: unknown, nowText: string, now = Date.now()): string {
  const ms = elapsed(iso, now);
  if (ms === null) return "";
  if (ms < DAY) return boardAge(iso, nowText, now);
  return formatStoreTime(String(iso), "day");
}

export interface RelativeTexts {
  justNow: string;
  minutes: (n: number) => string;
  hours: (n: number) => string;
  days?: (n: number) => string;
  date: (at: Date) => string;
}

/** "Just now" / minutes / hours / (days under a week when given) / a date. */
export function relativeAge(iso: unknown, texts: RelativeTexts, now = Date.now()): string {
  const ms = elapsed(iso, now);
  if (ms === null) return "";
  if (ms < MINUTE) return texts.justNow;
  if (ms < HOUR) return texts.minutes(Math.floor(ms / MINUTE));
  if (ms < DAY) return texts.hours(Math.floor(ms / HOUR));
  if (texts.days && ms < 7 * DAY) return texts.days(Math.floor(ms / DAY));
  return texts.date(new Date(String(iso)));
}

/** The dashboard's fixed English ages. */
export const dashboardAge = (iso: unknown, now = Date.now()): string =>
  relativeAge(iso, {
    justNow: "Just now",
    minutes: (n) => (n === 1 ? "1 min ago" : `${n} min ago`),
    hours: (n) => (n === 1 ? "1 hour ago" : `${n} hours ago`),
    date: (at) => formatStoreTime(at, "date"),
  }, now);

/** Falls back to UTC for an empty or unknown zone name rather than throwing while drawing. */
export const storeTimeZone = (zone: unknown): string => validZone(zone);

/** YYYY-MM-DD of an instant in a time zone. */
export function dateInZone(at: Date, zone: string): string {
  const parts = dateFormat("en-CA", { timeZone: storeTimeZone(zone), year: "numeric", month: "2-digit", day: "2-digit" }).formatToParts(at);
  const part = (type: string) => parts.find((p) => p.type === type)?.value ?? "";
  return `${part("year")}-${part("month")}-${part("day")}`;
}

/** The order's business day: the stored one, else its creation date in the store's zone. */
export function businessDayOf(order: { business_date?: string | null; created_at?: string }, zone: string): string {
  if (order.business_date) return order.business_date;
  const at = order.created_at ? new Date(order.created_at) : null;
  return at && Number.isFinite(at.getTime()) ? dateInZone(at, zone) : "";
}

export const todayIn = (zone: string, now = Date.now()): string => dateInZone(new Date(now), zone);
/** The calendar day before today: 24 hours back would skip a day in the hour after a 23-hour day. */
export function yesterdayIn(zone: string, now = Date.now()): string {
  const [year, month, day] = todayIn(zone, now).split("-").map(Number);
  return new Date(Date.UTC(year!, month! - 1, day! - 1)).toISOString().slice(0, 10);
}

/** Hour and minute in the store's zone, in the interface language's clock style. */
export function clockTime(iso: unknown, zone: string): string {
  return typeof iso === "string" ? formatStoreTime(iso, "time", undefined, storeTimeZone(zone)) : "";
}
