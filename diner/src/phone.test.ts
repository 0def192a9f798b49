import { describe, expect, it } from "vitest";
import { phoneId, phoneNumber, savePhoneNumber } from "./phone";

const memory = () => {
  const data = new Map<string, string>();
  return { getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v), removeItem: (k: string) => void data.delete(k), data };
};

describe("the phone at the table", () => {
  it("keeps one id per table, and its number for the session that gave it", () => {
    const store = memory();
    const id = phoneId(store, "VRtable01");
    expect(id).toMatch(/^[0-9a-f]{32}$/);
    expect(phoneId(store, "VRtable01")).toBe(id);
    expect(phoneId(store, "VRtable02")).not.toBe(id);
    expect(phoneNumber(store, "VRtable01", "s1")).toBeNull();
    savePhoneNumber(store, "VRtable01", "s1", 2);
    expect(phoneNumber(store, "VRtable01", "s1")).toBe(2);
    expect(phoneNumber(store, "VRtable01", "s2"), "a later session numbers its phones afresh").toBeNull();
    expect(phoneId(store, "VRtable01")).toBe(id);
  });

  it("starts afresh from a damaged record", () => {
    const store = memory();
    store.setItem("vorel.diner.phone.VRtable01", "{not json");
    expect(phoneId(store, "VRtable01")).toMatch(/^[0-9a-f]{32}$/);
    store.setItem("vorel.diner.phone.VRtable01", JSON.stringify({ id: "'; drop", session: "s1", number: 1 }));
    expect(phoneNumber(store, "VRtable01", "s1")).toBeNull();
  });
});
