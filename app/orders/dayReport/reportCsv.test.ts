import { describe, expect, it } from "vitest";
import type { DayReport } from "../../data";
import { csvField, dayReportCsv } from "./reportCsv";

const REPORT: DayReport = {
  business_date: "2026-03-10", time_zone: "Asia/Tokyo",
  orders: { total: 3, completed: 1, open: 1, cancelled: 1 }, covers: 2,
  totals: { payments: 1, net_sales: 10, discounts: 0.5, taxes: 1, settled: 10.5, tips: 1.25, collected: 11.75 },
  payments: [{ method: "CASH", count: 1, amount: 10.5, tips: 1.25 }],
  categories: [{ name: "Drinks, hot", quantity: 2, amount: 10 }],
  hours: [{ hour: 0, amount: 0, payments: 0 }, { hour: 13, amount: 10.5, payments: 1 }],
  voids: [{ order_id: "v", order_number: "0042", table_number: "4", amount: 3, reason: "=HYPERLINK(\"x\")", at: "2026-03-10T03:00:00.000Z", by: "ann@example.com" }],
  cancelled_lines: [],
};

describe("day report CSV", () => {
  it.each([
    ["plain", "Cash", "Cash"],
    ["comma", "a,b", '"a,b"'],
    ["quote", 'say "hi"', '"say ""hi"""'],
    ["line break", "a\nb", '"a\nb"'],
    ["formula", "=1+1", "'=1+1"],
    ["negative number stays a number", -2, "-2"],
    ["absent", null, ""],
  ])("%s", (_name, value, field) => expect(csvField(value)).toBe(field));

  it("writes every section with money to the cent", () => {
    expect(dayReportCsv(REPORT, (m) => m.toLowerCase()).split("\r\n")).toEqual([
      "section,name,count,amount,tip,at,by,note",
      "summary,business_day,,,,,,2026-03-10 Asia/Tokyo",
      "summary,orders,3,,,,,",
      "summary,orders_completed,1,,,,,",
      "summary,orders_open,1,,,,,",
      "summary,orders_voided,1,,,,,",
      "summary,covers,2,,,,,",
      "summary,net_sales,1,10.00,,,,",
      "summary,discounts,,0.50,,,,",
      "summary,taxes,,1.00,,,,",
      "summary,settled,,10.50,,,,",
      "summary,tips,,1.25,,,,",
      "summary,collected,,11.75,,,,",
      "payment_method,cash,1,10.50,1.25,,,",
      'category,"Drinks, hot",2,10.00,,,,',
      "hour,13:00,1,10.50,,,,",
      `void,0042,,3.00,,2026-03-10T03:00:00.000Z,ann@example.com,"'=HYPERLINK(""x"")"`,
      "",
    ]);
  });
});
