import { afterEach, describe, expect, it, vi } from "vitest";
import { formatStoreTime } from "../config/storeTime";
import { dateInZone } from "../../orders/model/time";
import { collator, dateFormat } from "./intlFormats";

const zones = Intl.supportedValuesOf("timeZone").filter((zone) => zone !== "UTC");

/** Counts the date formats built from now on, until the test ends. */
function countBuilt(): { count: number } {
  const built = { count: 0 };
  class Counted extends Intl.DateTimeFormat {
    constructor(...args: ConstructorParameters<typeof Intl.DateTimeFormat>) {
      super(...args);
      built.count++;
    }
  }
  vi.stubGlobal("Intl", Object.assign(Object.create(Intl), { DateTimeFormat: Counted }));
  return built;
}

describe("formats kept for reuse", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("drawing a list's times over and over builds each format once", () => {
    const built = countBuilt();
    for (let minute = 0; minute < 300; minute++) {
      const at = new Date(Date.UTC(2027, 0, 2, 12, minute));
      formatStoreTime(at, "time", "de-DE", "Asia/Tokyo");
      dateInZone(at, "Asia/Tokyo");
    }
    // The zone's check, the clock time and the day: three formats, each built once.
    expect(built.count).toBe(3);
    expect(formatStoreTime("2027-01-02T02:25:55Z", "time", "de-DE", "Asia/Tokyo")).toBe("11:25");
  });

  it("keeps a bounded number, dropping the least recently used first", () => {
    const first = dateFormat("en-GB", { timeZone: zones[0] });
    const second = dateFormat("en-GB", { timeZone: zones[1] });
    for (const zone of zones.slice(2, 50)) dateFormat("en-GB", { timeZone: zone });
    expect(dateFormat("en-GB", { timeZone: zones[0] })).toBe(first);
    for (const zone of zones.slice(50, 100)) dateFormat("en-GB", { timeZone: zone });
    expect(dateFormat("en-GB", { timeZone: zones[0] })).toBe(first);
    expect(dateFormat("en-GB", { timeZone: zones[1] })).not.toBe(second);
  });

  it("tells formats apart by language and options, and compares as asked", () => {
    expect(dateFormat("fr-FR", { month: "short" })).not.toBe(dateFormat("en-US", { month: "short" }));
    expect(dateFormat("fr-FR", { month: "short" })).not.toBe(dateFormat("fr-FR", { month: "long" }));
    expect(collator(undefined, { numeric: true })).toBe(collator(undefined, { numeric: true }));
    expect(["10", "B10", "2", "b2"].sort(collator(undefined, { numeric: true, sensitivity: "base" }).compare)).toEqual(["2", "10", "b2", "B10"]);
  });

  it("refuses an unknown zone as the platform does, and keeps nothing for it", () => {
    expect(() => dateFormat("en-US", { timeZone: "Not/AZone" })).toThrow(RangeError);
    expect(() => dateFormat("en-US", { timeZone: "Not/AZone" })).toThrow(RangeError);
  });
});
