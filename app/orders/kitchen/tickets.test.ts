import { describe, expect, it } from "vitest";
import type { Order } from "../../data";
import { kitchenTickets, ticketLevel } from "./tickets";

const NOW = Date.parse("2026-03-10T12:00:00Z");
const at = (minutesAgo: number) => new Date(NOW - minutesAgo * 60_000).toISOString();

const line = (id: string, round: number, status: string, minutesAgo: number) =>
  ({ id, order_id: "o", item_name: id, quantity: 1, submission_round: round, preparation_status: status, submitted_at: at(minutesAgo) });

const order = (id: string, status: string, lines: ReturnType<typeof line>[]): Order =>
  ({ id, merchant_id: "m", status, order_number: `N-${id}`, table_number: id.toUpperCase(), order_items: lines });

describe("kitchen tickets", () => {
  it("lists waiting rounds of confirmed orders only, oldest first", () => {
    const tickets = kitchenTickets([
      order("a", "CONFIRMED", [line("a1", 1, "READY", 30), line("a2", 2, "PENDING", 5), line("a3", 2, "CANCELLED", 5)]),
      order("b", "CONFIRMED", [line("b1", 1, "PREPARING", 12)]),
      order("c", "PENDING", [line("c1", 1, "PENDING", 40)]),
      order("d", "COMPLETED", [line("d1", 1, "PENDING", 40)]),
      order("e", "CONFIRMED", [line("e1", 1, "CANCELLED", 50)]),
    ], NOW);
    expect(tickets.map((t) => [t.key, t.minutes, t.level, t.lines.map((l) => l.id)])).toEqual([
      ["b:1", 12, "late", ["b1"]],
      ["a:2", 5, "fresh", ["a2"]],
    ]);
  });

  it("keeps a round while any of its lines still waits", () => {
    const [ticket] = kitchenTickets([order("a", "CONFIRMED", [line("a1", 1, "READY", 25), line("a2", 1, "PENDING", 21)])], NOW);
    expect(ticket).toMatchObject({ key: "a:1", minutes: 25, level: "overdue" });
  });

  it.each([
    ["all stations", undefined, [["a:1", ["beer", "soup", "bread"]]]],
    ["the bar", "bar", [["a:1:bar", ["beer"]]]],
    ["the kitchen, whose soup is done", "kitchen", []],
    ["no station", "", [["a:1:", ["bread"]]]],
  ] as const)("shows %s", (_case, station, expected) => {
    const lines = [
      { ...line("beer", 1, "PENDING", 3), station_id: "bar" },
      { ...line("soup", 1, "READY", 3), station_id: "kitchen" },
      { ...line("bread", 1, "PENDING", 3), station_id: null },
    ];
    const tickets = kitchenTickets([order("a", "CONFIRMED", lines)], NOW, station);
    expect(tickets.map((t) => [t.key, t.lines.map((l) => l.id)])).toEqual(expected);
  });

  it.each([
    ["a held main waits under its round, with its course to fire", [
      { ...line("soup", 1, "PENDING", 3), course_id: "starters", course_rank: 1 },
      { ...line("steak", 1, "PENDING", 3), course_id: "mains", course_name: "Mains", course_rank: 2, course_held: true },
    ], [["a:1", ["soup"], ["steak"], ["Mains"]]]],
    ["a bumped starter leaves the round on screen while its mains are held", [
      { ...line("soup", 1, "READY", 3), course_id: "starters", course_rank: 1 },
      { ...line("steak", 1, "PENDING", 3), course_id: "mains", course_name: "Mains", course_rank: 2, course_held: true },
    ], [["a:1", ["soup"], ["steak"], ["Mains"]]]],
    ["fired mains are a round of their own to make", [
      { ...line("soup", 1, "READY", 9), course_id: "starters", course_rank: 1 },
      { ...line("steak", 2, "PENDING", 1), course_id: "mains", course_name: "Mains", course_rank: 2, course_fired_at: at(1) },
    ], [["a:2", ["steak"], [], []]]],
    ["two held courses in serving order; a cancelled one is not held", [
      { ...line("soup", 1, "PENDING", 3), course_id: "starters", course_rank: 1 },
      { ...line("cake", 1, "PENDING", 3), course_id: "desserts", course_name: "Desserts", course_rank: 3, course_held: true },
      { ...line("steak", 1, "PENDING", 3), course_id: "mains", course_name: "Mains", course_rank: 2, course_held: true },
      { ...line("pie", 1, "CANCELLED", 3), course_id: "cheese", course_name: "Cheese", course_rank: 4, course_held: true },
    ], [["a:1", ["soup"], ["cake", "steak"], ["Mains", "Desserts"]]]],
  ] as const)("shows %s", (_case, lines, expected) => {
    const tickets = kitchenTickets([order("a", "CONFIRMED", lines as unknown as ReturnType<typeof line>[])], NOW);
    expect(tickets.map((t) => [t.key, t.lines.map((l) => l.id), t.held.map((l) => l.id), t.heldCourses.map((c) => c.name)])).toEqual(expected);
  });

  it.each([[0, "fresh"], [9, "fresh"], [10, "late"], [19, "late"], [20, "overdue"], [240, "overdue"]] as const)(
    "%i minutes is %s", (minutes, level) => expect(ticketLevel(minutes)).toBe(level),
  );
});
