import { describe, expect, it } from "vitest";
import { CART_KEY, createOrderCart, LAST_TABLE_KEY } from "./cart";

function memoryStorage(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
    removeItem: (k: string) => void data.delete(k),
  };
}

const line = (fields: Record<string, unknown>) => ({ key: "k", item_id: "i", name: "Soup", unit_price: 4, image_url: null, quantity: 1, ...fields });
const stored = (cart: unknown) => memoryStorage({ [CART_KEY]: JSON.stringify(cart) });

describe("order cart read-back", () => {
  it.each([
    ["a fractional quantity comes back whole", [line({ quantity: 2.5 })], [2]],
    ["a negative quantity drops the line", [line({ quantity: -3 })], []],
    ["a quantity below one drops the line", [line({ quantity: 0.5 })], []],
    ["text quantities are read as numbers", [line({ quantity: "3" })], [3]],
    ["a line without item_id is dropped", [line({ item_id: undefined })], []],
    ["a line without key takes its item id", [line({ key: undefined, item_id: "i9" })], [1]],
  ])("%s", (_case, lines, quantities) => {
    const cart = createOrderCart(stored({ lines, kitchenNotes: "", selectedTableId: "t1", merchantId: "m1" }));
    expect(cart.getState().lines.map((l) => l.quantity)).toEqual(quantities);
  });

  it.each([
    ["not JSON", "{oops"],
    ["a list", "[1,2]"],
    ["lines that are not objects", JSON.stringify({ lines: [null, 3, "x"] })],
  ])("starts empty on %s", (_case, raw) => {
    const cart = createOrderCart(memoryStorage({ [CART_KEY]: raw, [LAST_TABLE_KEY]: "t7" }));
    expect(cart.getState()).toMatchObject({ lines: [], kitchenNotes: "", selectedTableId: "t7" });
  });

  it("drops another store's cart whole and keeps its own", () => {
    const data = { lines: [line({})], kitchenNotes: "x", selectedTableId: "t1", merchantId: "m1" };
    const mine = createOrderCart(stored(data));
    mine.bindStore("m1");
    expect(mine.getState().lines).toHaveLength(1);
    const storage = stored(data);
    const theirs = createOrderCart(storage);
    theirs.bindStore("m2");
    expect(theirs.getState()).toEqual({ lines: [], kitchenNotes: "", selectedTableId: "", merchantId: "m2" });
    expect(storage.data.has(LAST_TABLE_KEY)).toBe(false);
  });

  it("is emptied, table included, by a reset", () => {
    const storage = stored({ lines: [line({})], selectedTableId: "t1", merchantId: "m1" });
    const cart = createOrderCart(storage);
    cart.reset();
    expect(cart.getState().lines).toEqual([]);
    expect(createOrderCart(storage).getState()).toMatchObject({ lines: [], selectedTableId: "", merchantId: "" });
  });
});

describe("order cart operations", () => {
  it("keeps a line's chosen course across a restart, and clears it back to the default", () => {
    const storage = memoryStorage();
    const cart = createOrderCart(storage);
    cart.addItem({ key: "k", item_id: "i", name: "Soup", unit_price: 4, image_url: null });
    cart.setCourse("k", "mains");
    cart.inc("k");
    expect(createOrderCart(storage).getState().lines[0]).toMatchObject({ course_id: "mains", quantity: 2 });
    cart.setCourse("k", null);
    expect(createOrderCart(storage).getState().lines[0]).not.toHaveProperty("course_id");
  });

  it("merges equal keys, keeps quantities whole and persists every change", () => {
    const storage = memoryStorage();
    const cart = createOrderCart(storage);
    const seen: unknown[] = [];
    cart.subscribe((state) => seen.push(state));
    cart.addItem({ key: "k", item_id: "i", name: "Soup", unit_price: 4, image_url: null }, 0);
    cart.addItem({ key: "k", item_id: "i", name: "Soup", unit_price: 4, image_url: null }, -2);
    expect(cart.getState().lines[0]!.quantity).toBe(2);
    cart.setQuantity("k", 2.7);
    expect(cart.getState().lines[0]!.quantity).toBe(2);
    cart.dec("k");
    cart.dec("k");
    expect(cart.getState().lines).toEqual([]);
    cart.setSelectedTableId("t3");
    cart.clear();
    expect(cart.getState().selectedTableId).toBe("t3");
    cart.setSelectedTableId("");
    expect(storage.data.has(LAST_TABLE_KEY)).toBe(false);
    expect(new Set(seen).size).toBe(seen.length);
    expect(JSON.parse(storage.data.get(CART_KEY)!)).toEqual(cart.getState());
  });

  it("keeps working in memory when storage writes fail", () => {
    const storage = { ...memoryStorage(), setItem: () => { throw new Error("quota"); } };
    const cart = createOrderCart(storage);
    cart.addItem({ item_id: "i", name: "Soup", unit_price: 4, image_url: null });
    expect(cart.getState().lines).toHaveLength(1);
  });
});
