import { describe, expect, it } from "vitest";
import type { CartLine } from "../../shared/menu/lines";
import { withoutSent } from "./cart";
import { CART_KEPT_MS, saveCart, savedCart } from "./savedCart";

function memoryStore() {
  const items = new Map<string, string>();
  return {
    getItem: (k: string) => items.get(k) ?? null,
    setItem: (k: string, v: string) => void items.set(k, v),
    removeItem: (k: string) => void items.delete(k),
  };
}

const line = (key: string, quantity: number): CartLine => ({ key, item_id: key, name: key, unit_price: 2, image_url: null, quantity });

describe("the cart kept across a reload", () => {
  it.each([
    ["the same session", "s1", "s1", 1000, 1],
    ["a session opened since the cart was started", null, "s2", 1000, 1],
    ["a table with no session yet", null, null, 1000, 1],
    ["a session that ended since (another party)", "s1", "s2", 1000, 0],
    ["a cart left too long", null, "s2", CART_KEPT_MS + 1, 0],
  ])("%s", (_, savedIn, now, age, expected) => {
    const store = memoryStore();
    saveCart(store, "VRabc", savedIn, [line("fries", 2)], 0);
    expect(savedCart(store, "VRabc", now, age)).toHaveLength(expected);
    expect(savedCart(store, "VRother", now, age)).toEqual([]);
  });

  it("forgets an emptied cart", () => {
    const store = memoryStore();
    saveCart(store, "VRabc", "s1", [line("fries", 2)], 0);
    saveCart(store, "VRabc", "s1", [], 0);
    expect(store.getItem("vorel.diner.cart.VRabc")).toBeNull();
  });

  it("takes a stored round off the cart and keeps what was added while it travelled", () => {
    const sent = [line("fries", 2), line("cola", 1)];
    const cart = [line("fries", 3), line("cola", 1), line("salad", 1)];
    expect(withoutSent(cart, sent)).toEqual([line("fries", 1), line("salad", 1)]);
  });
});
