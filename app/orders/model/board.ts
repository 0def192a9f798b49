import type { Order, OrderItem } from "../../data";
import { normalizeOrderStatus } from "./status";
import { businessDayOf, todayIn, yesterdayIn } from "./time";

export const OVERDUE_MS = 900_000;

export type ColumnKey = "pending" | "confirmed" | "completed" | "cancelled";

export const BOARD_COLUMNS: readonly { key: ColumnKey; status: string }[] = [
  { key: "pending", status: "PENDING" },
  { key: "confirmed", status: "CONFIRMED" },
  { key: "completed", status: "COMPLETED" },
  { key: "cancelled", status: "CANCELLED" },
];

/** Orders per column; an order of any other status is on none. */
export function boardColumns(orders: readonly Order[]): Record<ColumnKey, Order[]> {
  const columns: Record<ColumnKey, Order[]> = { pending: [], confirmed: [], completed: [], cancelled: [] };
  for (const order of orders) {
    const column = BOARD_COLUMNS.find((c) => c.status === normalizeOrderStatus(order.status));
    if (column) columns[column.key].push(order);
  }
  return columns;
}

export function isOverdue(order: Pick<Order, "status" | "created_at">, now = Date.now()): boolean {
  if (normalizeOrderStatus(order.status) !== "PENDING" || !order.created_at) return false;
  const at = Date.parse(order.created_at);
  return Number.isFinite(at) && now - at > OVERDUE_MS;
}

export interface DayGroup {
  day: string;
  /** "today", "yesterday" or null for an older day (headed by its first order's date). */
  relative: "today" | "yesterday" | null;
  orders: Order[];
}

/** Consecutive orders of one business day form a group; the loaded order is kept. */
export function groupByBusinessDay(orders: readonly Order[], zone: string, now = Date.now()): DayGroup[] {
  const today = todayIn(zone, now);
  const yesterday = yesterdayIn(zone, now);
  const groups: DayGroup[] = [];
  for (const order of orders) {
    const day = businessDayOf(order, zone);
    const last = groups[groups.length - 1];
    if (last && last.day === day) last.orders.push(order);
    else groups.push({ day, relative: day === today ? "today" : day === yesterday ? "yesterday" : null, orders: [order] });
  }
  return groups;
}

/** Keeps loaded orders whose number or table contains the trimmed, lower-cased search text. */
export function searchOrders(orders: readonly Order[], query: string | undefined): Order[] {
  const needle = (query ?? "").trim().toLowerCase();
  if (!needle) return [...orders];
  return orders.filter(
    (o) => String(o.order_number ?? "").toLowerCase().includes(needle) || String(o.table_number ?? "").toLowerCase().includes(needle),
  );
}

export const isLineCancelled = (line: OrderItem, cancelledIds: ReadonlySet<string>): boolean =>
  cancelledIds.has(line.id) || String(line.preparation_status ?? "").toUpperCase() === "CANCELLED";

export const lineRound = (line: OrderItem): number => {
  const n = Number(line.submission_round);
  return line.submission_round !== null && line.submission_round !== undefined && Number.isFinite(n) && n >= 1 ? n : 1;
};

const lineTime = (line: OrderItem): string => String(line.submitted_at ?? line.created_at ?? "");

export interface RoundGroup {
  round: number;
  time: string;
  lines: OrderItem[];
}

/** Newest round first; within a round, newest line first. */
export function roundGroups(lines: readonly OrderItem[]): RoundGroup[] {
  const byRound = new Map<number, OrderItem[]>();
  for (const line of lines) byRound.set(lineRound(line), [...(byRound.get(lineRound(line)) ?? []), line]);
  return [...byRound.entries()]
    .sort(([a], [b]) => b - a)
    .map(([round, group]) => {
      const sorted = [...group].sort((a, b) => lineTime(b).localeCompare(lineTime(a)));
      return { round, time: sorted.map(lineTime).reduce((max, t) => (t > max ? t : max), ""), lines: sorted };
    });
}
