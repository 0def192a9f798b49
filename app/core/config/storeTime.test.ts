// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { formatStoreTime, storeZone } from "./storeTime";

const at = "2027-01-02T02:25:55Z";
afterEach(() => localStorage.clear());

describe("times in the store's zone", () => {
  it.each([
    ["Europe/Paris", "en-US", "datetime", "Jan 2, 2027, 3:25 AM"],
    ["Europe/Paris", "fr-FR", "datetime", "2 janv. 2027, 03:25"],
    ["America/New_York", "en-US", "date", "Jan 1, 2027"],
    ["Asia/Shanghai", "zh-CN", "time", "10:25"],
    ["Europe/Paris", "fr-FR", "day", "2 janv."],
    ["Not/AZone", "en-US", "time", "02:25 AM"],
  ] as const)("%s read in %s (%s)", (zone, lang, style, expected) => {
    expect(formatStoreTime(at, style, lang, zone).replace(/\u202f/g, " ")).toBe(expected);
  });

  it("takes the zone of the cached store, UTC without one, and gives nothing for an unreadable time", () => {
    expect(storeZone()).toBe("UTC");
    localStorage.setItem("m_vorel_merchant", JSON.stringify({ timezone: " Europe/Paris " }));
    expect(storeZone()).toBe("Europe/Paris");
    expect(formatStoreTime("not a time")).toBe("");
  });
});
