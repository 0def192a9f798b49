import { describe, expect, it } from "vitest";
import { connectOutcome, errorText, importCounts, importedParts, readStats } from "./squareModel";

const LABELS = { categories: "Categories", modifiers: "Modifiers", items: "Items" };

describe("Square page rules", () => {
  it.each<[unknown, string]>([
    [undefined, ""], [null, ""], ["boom", "boom"], ["[object Object]", ""], [{ message: "bad" }, "bad"],
    [{ message: "[object Object]" }, ""], [{ detail: "why" }, "why"], [{ code: 7 }, '{"code":7}'], [{}, ""],
  ])("turns %j into %j", (error, text) => expect(errorText(error)).toBe(text));

  it("counts an import, reading `synced` from older servers, and names only what came in", () => {
    const old = importCounts({ synced: 5 }, 1);
    expect(old).toEqual({ categoriesSynced: 0, modifiersSynced: 0, itemsSynced: 5, lastSyncTime: 1 });
    expect(importedParts(old, LABELS)).toBe("5 items");
    expect(importedParts(importCounts({ modifiersSynced: 2 }), LABELS)).toBe("2 modifiers");
    expect(importedParts(importCounts({ categoriesSynced: 3, itemsSynced: 4 }), LABELS)).toBe("3 categories, 4 items");
    expect(importedParts(importCounts({}), LABELS)).toBe("");
  });

  it("reads stored statistics, missing or broken ones as none", () => {
    const store = (value: string | null) => ({ getItem: () => value });
    expect(readStats(store('{"itemsSynced":4,"lastSyncTime":9}'))).toEqual({ itemsSynced: 4, categoriesSynced: 0, modifiersSynced: 0, lastSyncTime: 9 });
    expect(readStats(store("not json")).lastSyncTime).toBeNull();
    expect(readStats(store(null)).itemsSynced).toBe(0);
  });

  it.each([
    ["?connected=1", { kind: "connected" }],
    ["?error=Declined%20by%20you", { kind: "error", message: "Declined by you" }],
    ["?error=%5Bobject%20Object%5D", { kind: "error", message: "" }],
    ["", null],
  ])("reads the callback's answer from %j", (search, outcome) => expect(connectOutcome(search)).toEqual(outcome));
});
