import { describe, expect, it } from "vitest";
import type { RefusedChange } from "../../data";
import { createOrderCart } from "./cart";
import { restoreRefusedOrder } from "./refusedOrders";

const lines = [{ key: "i1::g=o1", item_id: "i1", name: "Combo", unit_price: 9, image_url: null, quantity: 2, note: "no ice" }];
const refusal = (table_name: string, context: unknown): RefusedChange => ({
  message: "Table not found",
  change: table_name,
  entry: { id: "e1", table_name, record_id: "r", action: "RPC_CALL", payload: {}, created_at: 1, status: "PENDING", retry_count: 0, context },
});

describe("a refused staff order", () => {
  it.each([
    ["comes back into an empty cart", "", "merchant_create_order", { merchantId: "m1", lines }, 2],
    ["joins the same store's cart", "m1", "merchant_create_order", { merchantId: "m1", lines }, 2],
    ["stays out of another store's cart", "m2", "merchant_create_order", { merchantId: "m1", lines }, 0],
    ["is only a staff order's", "", "update_order_status_safe", { merchantId: "m1", lines }, 0],
    ["needs its lines", "", "merchant_create_order", undefined, 0],
  ])("%s", (_case, owner, table, context, quantity) => {
    const cart = createOrderCart(null);
    if (owner) cart.bindStore(owner);
    restoreRefusedOrder(cart, refusal(table, context));
    expect(cart.getState().lines.reduce((n, l) => n + l.quantity, 0)).toBe(quantity);
    if (quantity) expect(cart.getState()).toMatchObject({ merchantId: "m1", lines: [{ ...lines[0], quantity: 2 }] });
  });
});
