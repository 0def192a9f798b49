import type { Order, OrderItem } from "../../data";
import { heldCourses, isHeld, roundNote, type HeldCourse } from "../model";

/** How long a round has waited, as the screen colours it. */
export type TicketLevel = "fresh" | "late" | "overdue";

// Minutes from which a round turns amber, then red.
const LEVELS: readonly { from: number; level: TicketLevel }[] = [
  { from: 20, level: "overdue" },
  { from: 10, level: "late" },
  { from: 0, level: "fresh" },
];

export interface KitchenTicket {
  key: string;
  orderId: string;
  /** The station whose part of the round this is ("" for no station); undefined for the whole round. */
  stationId?: string;
  orderNumber: string;
  tableNumber: string;
  round: number;
  since: string;
  minutes: number;
  level: TicketLevel;
  lines: OrderItem[];
  /** Lines of later courses, waiting for staff to fire them. */
  held: OrderItem[];
  heldCourses: HeldCourse[];
  notes: string | null;
}

const WAITING = new Set(["PENDING", "PREPARING"]);

const status = (line: OrderItem) => String(line.preparation_status ?? "").toUpperCase();

export function ticketLevel(minutes: number): TicketLevel {
  return (LEVELS.find((l) => minutes >= l.from) ?? LEVELS[LEVELS.length - 1]!).level;
}

const lineStation = (line: OrderItem) => String(line.station_id ?? "").trim();

/**
 * The kitchen's tickets: one per round of a confirmed order that still has a line to make, oldest
 * first; with `station` ("" for no station) only that station's part of each round. A round is done
 * once none of its lines waits (bumped, served or cancelled) and no later course of it is held.
 */
export function kitchenTickets(orders: readonly Order[], now: number, station?: string): KitchenTicket[] {
  const tickets: KitchenTicket[] = [];
  for (const order of orders) {
    if (String(order.status ?? "").toUpperCase() !== "CONFIRMED") continue;
    const rounds = new Map<number, OrderItem[]>();
    for (const line of order.order_items ?? []) {
      if (status(line) === "CANCELLED") continue;
      if (station !== undefined && lineStation(line) !== station) continue;
      const round = Number(line.submission_round) || 1;
      rounds.set(round, [...(rounds.get(round) ?? []), line]);
    }
    for (const [round, all] of rounds) {
      const lines = all.filter((line) => !isHeld(line));
      const held = all.filter(isHeld);
      if (!lines.some((line) => WAITING.has(status(line))) && held.length === 0) continue;
      const since = all.map((l) => l.submitted_at ?? l.created_at ?? order.created_at ?? "").filter(Boolean).sort()[0] ?? "";
      const minutes = since ? Math.max(0, Math.floor((now - Date.parse(since)) / 60_000)) : 0;
      tickets.push({
        key: station === undefined ? `${order.id}:${round}` : `${order.id}:${round}:${station}`, orderId: order.id, stationId: station, orderNumber: String(order.order_number ?? ""), tableNumber: String(order.table_number ?? ""),
        round, since, minutes, level: ticketLevel(minutes), lines, held, heldCourses: heldCourses(held), notes: roundNote(order, round),
      });
    }
  }
  return tickets.sort((a, b) => a.since.localeCompare(b.since) || a.round - b.round);
}
