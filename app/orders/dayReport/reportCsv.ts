import type { DayReport } from "../../data";
import { formatMoney } from "../../../shared/money";

const COLUMNS = ["section", "name", "count", "amount", "tip", "at", "by", "note"] as const;
type CsvRow = Partial<Record<(typeof COLUMNS)[number], string | number | null>>;

/**
 * One field as RFC 4180 wants it. A text a spreadsheet would run as a formula (an item or a reason
 * typed by someone) gets a leading quote mark.
 */
export function csvField(value: string | number | null | undefined): string {
  if (value === null || value === undefined) return "";
  let text = String(value);
  if (typeof value === "string" && /^[=+\-@\t\r]/.test(text)) text = `'${text}`;
  return /[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

const money = (value: number): string => formatMoney(value, "");

function rows(report: DayReport, methodLabel: (method: string) => string): CsvRow[] {
  const { totals, orders } = report;
  return [
    { section: "summary", name: "business_day", note: `${report.business_date} ${report.time_zone}` },
    { section: "summary", name: "orders", count: orders.total },
    { section: "summary", name: "orders_completed", count: orders.completed },
    { section: "summary", name: "orders_open", count: orders.open },
    { section: "summary", name: "orders_voided", count: orders.cancelled },
    { section: "summary", name: "covers", count: report.covers },
    { section: "summary", name: "net_sales", count: totals.payments, amount: money(totals.net_sales) },
    { section: "summary", name: "discounts", amount: money(totals.discounts) },
    { section: "summary", name: "taxes", amount: money(totals.taxes) },
    { section: "summary", name: "settled", amount: money(totals.settled) },
    { section: "summary", name: "tips", amount: money(totals.tips) },
    { section: "summary", name: "collected", amount: money(totals.collected) },
    ...report.payments.map((p) => ({ section: "payment_method", name: methodLabel(p.method), count: p.count, amount: money(p.amount), tip: money(p.tips) })),
    ...report.categories.map((c) => ({ section: "category", name: c.name, count: c.quantity, amount: money(c.amount) })),
    ...report.hours.filter((h) => h.payments > 0).map((h) => ({ section: "hour", name: `${String(h.hour).padStart(2, "0")}:00`, count: h.payments, amount: money(h.amount) })),
    ...report.voids.map((v) => ({ section: "void", name: v.order_number, amount: money(v.amount), at: v.at, by: v.by, note: v.reason })),
    ...report.cancelled_lines.map((l) => ({ section: "cancelled_line", name: l.item_name, count: l.quantity, amount: money(l.amount), at: l.at, by: l.by, note: l.order_number })),
  ];
}

/** The report as one CSV file (CRLF lines, header first). */
export function dayReportCsv(report: DayReport, methodLabel: (method: string) => string): string {
  const lines = [COLUMNS.join(","), ...rows(report, methodLabel).map((r) => COLUMNS.map((c) => csvField(r[c])).join(","))];
  return lines.join("\r\n") + "\r\n";
}

export const dayReportFileName = (report: DayReport): string => `day-report-${report.business_date}.csv`;
