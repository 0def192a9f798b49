import { describe, expect, it } from "vitest";
import type { DayReport } from "../data";
import { composeDayReport } from "./dayReportTicket";

const REPORT: DayReport = {
  business_date: "2026-03-10", time_zone: "Asia/Tokyo",
  orders: { total: 3, completed: 1, open: 1, cancelled: 1 }, covers: 2,
  totals: { payments: 1, net_sales: 10, discounts: 0.5, taxes: 1, settled: 10.5, tips: 1.25, collected: 11.75 },
  payments: [{ method: "CASH", count: 1, amount: 10.5, tips: 1.25 }],
  categories: [{ name: null, quantity: 2, amount: 10 }],
  hours: [],
  voids: [{ order_id: "v", order_number: "0042", table_number: "4", amount: 3, reason: null, at: null, by: "ann@example.com" }],
  cancelled_lines: [],
};

describe("day report on paper", () => {
  it("lays every figure out on 48 columns, with None for an empty section", () => {
    const text = composeDayReport(REPORT, { storeName: "Bistro", currencySymbol: "€", methodLabel: (m) => m.toLowerCase() }, "10/03/2026 23:10");
    expect(text).toBe(
      "\x1b@\x1ba\x01\x1d!\x11\x1bE\x01Bistro\n\x1d!\x00END OF DAY REPORT\n\x1bE\x002026-03-10 (Asia/Tokyo)\nPrinted: 10/03/2026 23:10\n\x1ba\x00" +
      "-".repeat(48) + "\n" +
      "Orders                                         3\n" +
      "  Completed / open / voided            1 / 1 / 1\n" +
      "Covers                                         2\n" +
      "Payments                                       1\n" +
      "Net sales                                 €10.00\n" +
      "Discounts                                 -€0.50\n" +
      "Taxes                                      €1.00\n" +
      "Settled                                   €10.50\n" +
      "Tips                                       €1.25\n" +
      "\x1bE\x01COLLECTED                                 €11.75\n\x1bE\x00" +
      "\n\x1bE\x01PAYMENTS BY METHOD\x1bE\x00\ncash (1)                                  €10.50\n" +
      "\n\x1bE\x01SALES BY CATEGORY\x1bE\x00\nUncategorised x2                          €10.00\n" +
      "\n\x1bE\x01VOIDED ORDERS\x1bE\x00\n#0042 ann@example.com                      €3.00\n" +
      "\n\x1bE\x01CANCELLED LINES\x1bE\x00\nNone\n" +
      "-".repeat(48) + "\n\n\n\n\x1dV\x00",
    );
  });
});
