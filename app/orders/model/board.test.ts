import { describe, expect, it } from "vitest";
import type { Order, OrderItem } from "../../data";
import { embeddedTaxLines, liveSubtotal, modalTaxLines } from "./amounts";
import { boardColumns, groupByBusinessDay, isOverdue, roundGroups, searchOrders } from "./board";
import { fullNumber, shortNumber } from "./numbers";

const NOW = Date.parse("2026-03-10T12:00:00Z");
const order = (fields: Partial<Order>): Order => ({ id: "o-" + Math.random(), merchant_id: "m", status: "PENDING", ...fields });
const line = (fields: Partial<OrderItem>): OrderItem => ({ id: "l-" + Math.random(), order_id: "o", ...fields });

describe("board", () => {
  it("puts orders on the column of their upper-cased status and unknown ones nowhere", () => {
    const columns = boardColumns([
      order({ status: "pending" }), order({ status: "CONFIRMED" }), order({ status: "COMPLETED" }),
      order({ status: "CANCELLED" }), order({ status: "REFUNDED" }),
    ]);
    expect(Object.values(columns).map((c) => c.length)).toEqual([1, 1, 1, 1]);
  });

  it.each([
    ["PENDING", 16, true],
    ["PENDING", 14, false],
    ["CONFIRMED", 16, false],
  ])("%s %i minutes old overdue=%s", (status, minutes, overdue) => {
    expect(isOverdue(order({ status, created_at: new Date(NOW - minutes * 60_000).toISOString() }), NOW)).toBe(overdue);
  });
});

describe("orders list", () => {
  it("groups consecutive orders by business day and names today and yesterday", () => {
    const groups = groupByBusinessDay(
      [
        order({ created_at: "2026-03-10T11:00:00Z" }),
        order({ created_at: "2026-03-10T01:00:00Z" }),
        order({ created_at: "2026-03-09T20:00:00Z" }),
        order({ business_date: "2026-03-05", created_at: "2026-03-05T20:00:00Z" }),
      ],
      "UTC",
      NOW,
    );
    expect(groups.map((g) => [g.day, g.relative, g.orders.length])).toEqual([
      ["2026-03-10", "today", 2],
      ["2026-03-09", "yesterday", 1],
      ["2026-03-05", null, 1],
    ]);
  });

  it("searches number and table, trimmed and case-blind", () => {
    const orders = [order({ order_number: "A0012", table_number: "3" }), order({ order_number: "B7", table_number: "12" }), order({ order_number: "C9", table_number: "4" })];
    expect(searchOrders(orders, " 12 ").length).toBe(2);
    expect(searchOrders(orders, "c9").length).toBe(1);
    expect(searchOrders(orders, "").length).toBe(3);
  });

  it.each([
    [shortNumber, "VRL-20270102032536856", "#32536856"],
    [shortNumber, "VRL-20260314-42", "#42"],
    [shortNumber, "ord-20260310-abcdefgh", "#ABCDEFGH"],
    [shortNumber, null, "#"],
    [fullNumber, "ord-7x", "#ORD-7X"],
  ])("numbers an order the same way on every view", (format, number, text) => {
    expect(format(number)).toBe(text);
  });
});

describe("detail views", () => {
  it("groups lines by round, newest round first and a non-numeric round as 1", () => {
    const groups = roundGroups([
      line({ id: "a", submission_round: 1, submitted_at: "2026-03-10T10:00:00Z" }),
      line({ id: "b", submission_round: 3, submitted_at: "2026-03-10T11:00:00Z" }),
      line({ id: "c", submission_round: 2, submitted_at: "2026-03-10T10:30:00Z" }),
      line({ id: "d", submission_round: "x" as unknown as number, created_at: "2026-03-10T10:05:00Z" }),
    ]);
    expect(groups.map((g) => [g.round, g.lines.map((l) => l.id)])).toEqual([[3, ["b"]], [2, ["c"]], [1, ["d", "a"]]]);
    expect(groups[2]!.time).toBe("2026-03-10T10:05:00Z");
  });

  it("modal: stored lines, else store taxes on the subtotal, else the stored tax amount", () => {
    const taxes = [{ name: "VAT", type: "PERCENTAGE", value: 10 }];
    expect(modalTaxLines(order({ subtotal: "20.00", tax_amount: 1 }), taxes)).toEqual([{ label: "VAT (10%)", amount: 2 }]);
    expect(modalTaxLines(order({ subtotal: 20, tax_amount: "1.60" }), [])).toEqual([{ label: "Tax", amount: 1.6 }]);
    expect(modalTaxLines(order({ subtotal: 20, tax_details: [{ name: "GST", type: "PERCENTAGE", value: 0.08, amount: 1.6 }] }), taxes))
      .toEqual([{ label: "GST (8%)", amount: 1.6 }]);
  });

  it("embedded page: a just-cancelled line lowers the subtotal and the gap shows as tax", () => {
    const lines = [line({ id: "keep", line_total: "25.00" }), line({ id: "gone", line_total: 5 })];
    const subtotal = liveSubtotal(lines, new Set(["gone"]));
    expect(subtotal).toBe(25);
    expect(embeddedTaxLines(order({ total_amount: 30 }), [], subtotal)).toEqual([{ label: "Tax", amount: 5 }]);
    expect(embeddedTaxLines(order({ total_amount: 30 }), [], 30)).toEqual([]);
  });
});
