import { describe, expect, it } from "vitest";
import { boardAge, businessDayOf, clockTime, dashboardAge, modalAge, relativeAge, storeTimeZone, todayIn, yesterdayIn } from "./time";

const NOW = Date.parse("2026-03-10T12:00:00Z");
const ago = (ms: number) => new Date(NOW - ms).toISOString();
const MIN = 60_000;

describe("business day", () => {
  it.each([
    ["late UTC evening is the next day in Tokyo", { created_at: "2026-03-09T23:30:00Z" }, "Asia/Tokyo", "2026-03-10"],
    ["same instant stays in UTC", { created_at: "2026-03-09T23:30:00Z" }, "UTC", "2026-03-09"],
    ["empty zone means UTC", { created_at: "2026-03-09T23:30:00Z" }, "", "2026-03-09"],
    ["unknown zone means UTC", { created_at: "2026-03-09T23:30:00Z" }, "Mars/Base", "2026-03-09"],
    ["west of UTC moves back", { created_at: "2026-03-10T03:00:00Z" }, "America/New_York", "2026-03-09"],
    ["the stored day wins", { business_date: "2026-01-01", created_at: "2026-03-09T23:30:00Z" }, "Asia/Tokyo", "2026-01-01"],
  ])("%s", (_name, order, zone, day) => {
    expect(businessDayOf(order, zone)).toBe(day);
  });

  // Local 23:59 and 00:01 on ordinary days and on both daylight-saving change days of New York
  // (clocks forward on 8 March 2026, back on 1 November 2026).
  it.each([
    ["Asia/Tokyo", "2026-06-10T14:59:00Z", "2026-06-10"],
    ["Asia/Tokyo", "2026-06-10T15:01:00Z", "2026-06-11"],
    ["America/New_York", "2026-06-11T03:59:00Z", "2026-06-10"],
    ["America/New_York", "2026-06-11T04:01:00Z", "2026-06-11"],
    ["America/New_York", "2026-03-08T05:01:00Z", "2026-03-08"],
    ["America/New_York", "2026-03-09T03:59:00Z", "2026-03-08"],
    ["America/New_York", "2026-03-09T04:01:00Z", "2026-03-09"],
    ["America/New_York", "2026-11-01T04:01:00Z", "2026-11-01"],
    ["America/New_York", "2026-11-02T04:59:00Z", "2026-11-01"],
    ["America/New_York", "2026-11-02T05:01:00Z", "2026-11-02"],
  ])("%s at %s is business day %s", (zone, instant, day) => {
    expect(todayIn(zone, Date.parse(instant))).toBe(day);
    expect(businessDayOf({ created_at: instant }, zone)).toBe(day);
  });

  it.each([
    ["after a 23-hour day", "America/New_York", "2026-03-09T04:30:00Z", "2026-03-08"],
    ["after a 25-hour day", "America/New_York", "2026-11-02T05:30:00Z", "2026-11-01"],
    ["across a month", "Asia/Tokyo", "2026-02-28T15:30:00Z", "2026-02-28"],
  ])("yesterday %s", (_name, zone, instant, day) => {
    expect(yesterdayIn(zone, Date.parse(instant))).toBe(day);
  });

  it("today and yesterday follow the store's zone", () => {
    const late = Date.parse("2026-03-09T23:30:00Z");
    expect(todayIn("Asia/Tokyo", late)).toBe("2026-03-10");
    expect(yesterdayIn("Asia/Tokyo", late)).toBe("2026-03-09");
    expect(storeTimeZone(undefined)).toBe("UTC");
  });

  it("clock time is read in the store's zone", () => {
    expect(clockTime("2026-03-09T23:30:00Z", "Asia/Tokyo")).toMatch(/08.?30/);
  });
});

describe("ages", () => {
  it.each([
    [30_000, "now", "now"],
    [MIN, "1m", "1m"],
    [59 * MIN, "59m", "59m"],
    [60 * MIN, "1h", "1h"],
    [23 * 60 * MIN, "23h", "23h"],
    [30 * 60 * MIN, "30h", "Mar 9"],
  ])("%i ms: board %s, modal %s", (ms, board, modal) => {
    expect(boardAge(ago(ms), "now", NOW)).toBe(board);
    expect(modalAge(ago(ms), "now", NOW)).toBe(modal);
  });

  it.each([
    [10_000, "Just now"],
    [MIN, "1 min ago"],
    [5 * MIN, "5 min ago"],
    [60 * MIN, "1 hour ago"],
    [3 * 60 * MIN, "3 hours ago"],
  ])("dashboard %i ms is %s", (ms, text) => {
    expect(dashboardAge(ago(ms), NOW)).toBe(text);
  });

  it("days are shown under a week only when the view counts days", () => {
    const texts = { justNow: "now", minutes: (n: number) => `${n}m`, hours: (n: number) => `${n}h`, date: () => "date" };
    expect(relativeAge(ago(3 * 24 * 60 * MIN), { ...texts, days: (n) => `${n}d` }, NOW)).toBe("3d");
    expect(relativeAge(ago(8 * 24 * 60 * MIN), { ...texts, days: (n) => `${n}d` }, NOW)).toBe("date");
    expect(relativeAge(ago(3 * 24 * 60 * MIN), texts, NOW)).toBe("date");
    expect(relativeAge(undefined, texts, NOW)).toBe("");
  });
});
