import { describe, expect, it } from "vitest";
import type { DayReport } from "../data";
import { composeDayReport } from "./dayReportTicket";
import { composeKitchenTicket } from "./kitchenTicket";
import { composeReceipt } from "./receipt";
import { printerCommands } from "./testSupport";
import type { PrintOrder } from "./types";

/** Drawer pulse, double size, a cut, a C1 control, a bidi override and a line break. */
const HOSTILE = "no onions\x1bp0\x19x\x1d!\x77HACKED\x1dV1\x9b\u202e\n\x1b@";

/** Every text field of an order and of its store, filled by `text`. */
function order(text: (field: string) => string): PrintOrder {
  return {
    order_number: `ORD-1-${text("n")}`,
    table_number: text("table"),
    round_notes: { "1": text("round note") },
    total_amount: 12,
    order_items: [
      {
        submission_round: 1,
        quantity: 2,
        item_name: text("item"),
        selected_modifiers: [{ name: text("modifier") }],
        special_instructions: text("note"),
        line_total: 12,
      },
    ],
  };
}

const benign = (field: string) => `plain ${field}`;
const hostile = (field: string) => `${field} ${HOSTILE}`;

function report(text: (field: string) => string): DayReport {
  return {
    business_date: "2026-03-10", time_zone: "Asia/Tokyo",
    orders: { total: 1, completed: 0, open: 0, cancelled: 1 }, covers: 1,
    totals: { payments: 1, net_sales: 10, discounts: 0, taxes: 0, settled: 10, tips: 0, collected: 10 },
    payments: [{ method: text("method"), count: 1, amount: 10, tips: 0 }],
    categories: [{ name: text("category"), quantity: 1, amount: 10 }],
    hours: [],
    voids: [{ order_id: "v", order_number: text("number"), table_number: text("table"), amount: 3, reason: text("reason"), at: null, by: text("staff") }],
    cancelled_lines: [{ order_id: "c", order_number: text("number"), table_number: text("table"), item_name: text("item"), quantity: 1, amount: 2, at: null, by: text("staff") }],
  };
}

const builders: [string, (text: (field: string) => string) => string][] = [
  ["kitchen ticket", (text) => composeKitchenTicket(order(text), { printerName: text("printer"), targetRound: null, printedAt: text("time") })!],
  [
    "receipt",
    (text) =>
      composeReceipt(order(text), {
        merchant: { name: text("store"), address: text("address"), phone: text("phone"), taxes: [{ name: text("tax"), type: "PERCENTAGE", value: 10 }] },
        paymentMethod: text("method"),
        currencySymbol: text("$"),
        printedAt: text("date"),
      }),
  ],
  [
    "day report",
    (text) => composeDayReport(report(text), { storeName: text("store"), currencySymbol: text("$"), methodLabel: (m) => m }, text("printed")),
  ],
];

describe("hostile text on paper", () => {
  it.each(builders)("a %s with commands in every field carries only its own commands", (_name, build) => {
    const paper = build(hostile);
    expect(printerCommands(paper)).toEqual(printerCommands(build(benign)));
    expect(paper).toContain("HACKED");
  });
});
