import { describe, expect, it } from "vitest";
import type { Answer } from "./backend";
import { deliver, forget, newKey, pendingWrites, remember, type PendingWrite } from "./writes";

function memoryStore() {
  const items = new Map<string, string>();
  return {
    getItem: (k: string) => items.get(k) ?? null,
    setItem: (k: string, v: string) => void items.set(k, v),
    removeItem: (k: string) => void items.delete(k),
  };
}

const write: PendingWrite = { key: "k1", name: "diner_submit_round", args: { p_token: "VRabc", p_items: [{ item_id: "i", quantity: 1 }] } };
const lost: Answer<unknown> = { data: null, error: "Failed to fetch", unknown: true };

describe("diner writes", () => {
  it("sends the same key and body until an answer arrives, backing off between attempts", async () => {
    const sent: string[] = [];
    const waits: number[] = [];
    let checks = 0;
    const answers: Answer<unknown>[] = [lost, lost, lost, { data: { success: true }, error: null }];
    const answer = await deliver(write, {
      call: async (w) => (sent.push(`${w.key} ${JSON.stringify(w.args)}`), answers.shift()!),
      checking: () => void checks++,
      wait: async (ms) => void waits.push(ms),
      stopped: () => false,
    });
    expect(answer).toEqual({ data: { success: true }, error: null });
    expect(new Set(sent).size).toBe(1);
    expect(sent).toHaveLength(4);
    expect(checks).toBe(3);
    expect(waits).toEqual([1000, 2000, 4000]);
  });

  it("answers a refusal at once, and nothing once the page stopped wanting the answer", async () => {
    const refusal: Answer<unknown> = { data: null, error: "Sold out" };
    const base = { checking: () => {}, wait: async () => {}, stopped: () => false };
    expect(await deliver(write, { ...base, call: async () => refusal })).toEqual(refusal);
    expect(await deliver(write, { ...base, call: async () => lost, stopped: () => true })).toBeNull();
  });

  it("keeps unanswered writes per table across a reload until each is answered", () => {
    const store = memoryStore();
    remember(store, "VRabc", write);
    remember(store, "VRabc", { ...write, key: "k2" });
    remember(store, "VRabc", write);
    expect(pendingWrites(store, "VRabc").map((w) => w.key)).toEqual(["k2", "k1"]);
    expect(pendingWrites(store, "VRother")).toEqual([]);
    forget(store, "VRabc", "k2");
    forget(store, "VRabc", "k1");
    expect(store.getItem("vorel.diner.writes.VRabc")).toBeNull();
    store.setItem("vorel.diner.writes.VRabc", "{not json");
    expect(pendingWrites(store, "VRabc")).toEqual([]);
  });

  it("makes keys that do not repeat", () => {
    const keys = new Set(Array.from({ length: 1000 }, newKey));
    expect(keys.size).toBe(1000);
    expect([...keys][0]).toMatch(/^[0-9a-f]{32}$/);
  });
});
