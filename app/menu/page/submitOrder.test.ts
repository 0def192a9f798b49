import { describe, expect, it, vi } from "vitest";
import { createOrderCart } from "../order/cart";
import { submitOrder, type SubmitDeps } from "./submitOrder";

function setup(answer: unknown, cartFill = true) {
  const cart = createOrderCart(null);
  if (cartFill) {
    cart.setSelectedTableId("t3");
    cart.addItem({ key: "i1::g=o1", item_id: "i1", name: "Combo", unit_price: 9, image_url: null, modifiers: [
      { group_id: "g", group_name: "Drink", option_ids: ["o1"], option_names: ["Cola"], price_adjustment_total: 0 },
    ], note: "no ice" });
  }
  const toasts: [string, string][] = [];
  const deps: SubmitDeps = {
    cart,
    lines: cart.getState().lines.map((l) => ({ ...l, quoted_price: l.unit_price, standing: "current" as const })),
    courses: [{ id: "starters", name: "Starters" }, { id: "mains", name: "Mains" }],
    merchantId: "m1",
    t: (key) => key,
    toast: (message, type) => void toasts.push([message, type]),
    createOrder: vi.fn(() => (answer instanceof Error ? Promise.reject(answer) : Promise.resolve(answer as never))),
    printOwedKitchenOrder: vi.fn(() => Promise.resolve({ success: true })),
    refreshOrders: vi.fn(() => Promise.resolve()),
    refreshMenu: vi.fn(() => Promise.resolve()),
    announce: vi.fn(),
    navigate: vi.fn(),
    checkoutPath: (id) => `/checkout/${id}`,
  };
  return { cart, deps, toasts };
}

describe("submitting the cart", () => {
  it("sends ids, counts and notes, prints the new order and frees the table", async () => {
    const { cart, deps, toasts } = setup({ data: { success: true, id: "o9", order_number: "A-12" }, error: null });
    await submitOrder("kitchen", deps);
    expect(deps.createOrder).toHaveBeenCalledWith(expect.objectContaining({
      tableId: "t3",
      items: [{ item_id: "i1", quantity: 1, modifiers: [{ option_ids: ["o1"] }], special_instructions: "no ice" }],
      kitchenNotes: "",
    }));
    expect(deps.printOwedKitchenOrder).toHaveBeenCalledWith("o9", "m1");
    expect(toasts).toEqual([["menu.order_created_number", "success"]]);
    expect(cart.getState()).toMatchObject({ lines: [], selectedTableId: "" });
    expect(deps.refreshOrders).toHaveBeenCalledWith("m1");
    expect(deps.navigate).not.toHaveBeenCalled();
  });

  it.each([
    ["a listed course goes with its line", "mains", { course_id: "mains" }],
    ["a course the store no longer lists is left to the default", "brunch", {}],
  ])("sends the course staff chose: %s", async (_case, chosen, sent) => {
    const { cart, deps } = setup({ data: { success: true, id: "o9" }, error: null });
    cart.setCourse("i1::g=o1", chosen);
    await submitOrder("kitchen", deps);
    const items = vi.mocked(deps.createOrder).mock.calls[0]![0].items;
    expect(items).toEqual([{ item_id: "i1", quantity: 1, modifiers: [{ option_ids: ["o1"] }], special_instructions: "no ice", ...sent }]);
  });

  it.each([
    ["with an id, to its checkout", { success: true, order_id: "o9" }, "/checkout/o9", 1],
    ["queued offline, to the orders", { success: true, queued: true }, "/orders", 0],
  ])("goes on to pay %s, keeping the table", async (_case, data, path, prints) => {
    const { cart, deps, toasts } = setup({ data, error: null });
    await submitOrder("pay", deps);
    expect(toasts).toEqual(["queued" in data ? ["menu.order_queued", "warning"] : ["menu.order_created", "success"]]);
    expect(deps.navigate).toHaveBeenCalledWith(path);
    expect(deps.printOwedKitchenOrder).toHaveBeenCalledTimes(prints);
    expect(cart.getState()).toMatchObject({ lines: [], selectedTableId: "t3" });
  });

  it.each([
    ["an error answer", { data: null, error: { message: "Table not found" } }, "Table not found"],
    ["a refusal with a message", { data: { success: false, message: "Sold out" }, error: null }, "Sold out"],
    ["a refusal with an error", { data: { success: false, error: "Bad line" }, error: null }, "Bad line"],
    ["a bare refusal", { data: { success: false }, error: null }, "menu.failed_create_order"],
    ["a thrown failure without text", new Error(""), "menu.failed_create_order"],
  ])("keeps the cart after %s", async (_case, answer, message) => {
    const { cart, deps, toasts } = setup(answer);
    await submitOrder("kitchen", deps);
    expect(toasts).toEqual([[message, "error"]]);
    expect(cart.getState()).toMatchObject({ selectedTableId: "t3", lines: [{ quantity: 1 }] });
    expect(deps.printOwedKitchenOrder).not.toHaveBeenCalled();
    expect(deps.refreshMenu).toHaveBeenCalledWith("m1");
  });

  it("words a coded refusal from the catalogue, with the item it names", async () => {
    const { deps, toasts } = setup({ data: { success: false, message: "\"Combo\" is sold out", code: "sold_out", params: { item: "Combo" } }, error: null });
    deps.t = (key) => (key === "refusal.sold_out" ? "{item} est épuisé" : key);
    await submitOrder("kitchen", deps);
    expect(toasts).toEqual([["Combo est épuisé", "error"]]);
  });

  it("asks for a table, then for items, before sending anything", async () => {
    const empty = setup({}, false);
    await submitOrder("kitchen", empty.deps);
    empty.cart.setSelectedTableId("t1");
    await submitOrder("kitchen", empty.deps);
    expect(empty.toasts).toEqual([["menu.select_table_first", "info"], ["menu.no_items_selected", "info"]]);
    expect(empty.deps.createOrder).not.toHaveBeenCalled();
  });

  it("keeps back a cart whose line would be refused, and hands on the price the order charges", async () => {
    const { cart, deps, toasts } = setup({ data: { success: true, queued: true }, error: null });
    const [line] = deps.lines;
    deps.lines = [{ ...line!, standing: "unavailable" }];
    await submitOrder("kitchen", deps);
    expect(toasts).toEqual([["menu.lines_no_longer_available", "error"]]);
    expect(deps.createOrder).not.toHaveBeenCalled();

    deps.lines = [{ ...line!, unit_price: 9.5, quoted_price: 9, standing: "changed" }];
    await submitOrder("kitchen", deps);
    const sent = vi.mocked(deps.createOrder).mock.calls[0]![0];
    expect(sent.context.lines).toEqual([expect.objectContaining({ key: line!.key, unit_price: 9.5 })]);
    expect(sent.context.lines[0]).not.toHaveProperty("standing");
    expect(cart.getState().lines).toEqual([]);
  });
});
