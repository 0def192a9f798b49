import { describe, expect, it } from "vitest";
import { cartLine, cartTotals, shownCart } from "./cart";
import type { MenuItem, SharedCart } from "./types";

const burger: MenuItem = {
  id: "burger",
  category_id: "c",
  name: "Burger",
  description: null,
  price: "9.10",
  image_url: null,
  is_available: true,
  translations: {},
  modifier_groups: [
    {
      id: "size",
      name: "Size",
      selection_type: "single",
      is_required: true,
      min_selections: 0,
      max_selections: 1,
      options: [
        { id: "small", name: "Small", price_adjustment: 0 },
        { id: "large", name: "Large", price_adjustment: "1.20" },
      ],
    } as MenuItem["modifier_groups"][number],
  ],
};

describe("diner cart", () => {
  it("prices a line from the menu's options, as the shared rules read them", () => {
    const line = cartLine(burger, "Hamburger", { size: ["large"] }, 2, "");
    expect(line).toMatchObject({ item_id: "burger", name: "Hamburger", quantity: 2 });
    expect(line.unit_price).toBeCloseTo(10.3, 9);
    expect(line.modifiers).toEqual([{ group_id: "size", group_name: "Size", option_ids: ["large"], option_names: ["Large"], price_adjustment_total: 1.2 }]);
  });

  it("names a line's group and options in the diner's language, the store's names where untranslated", () => {
    const translatedBurger: MenuItem = {
      ...burger,
      modifier_groups: [{
        ...burger.modifier_groups[0]!,
        translations: { "zh-CN": { name: "份量" } },
        options: [
          { id: "small", name: "Small", price_adjustment: 0 },
          { id: "large", name: "Large", price_adjustment: "1.20", translations: { "zh-CN": { name: "大份" } } },
        ],
      }],
    };
    expect(cartLine(translatedBurger, "汉堡", { size: ["large"] }, 1, "", "zh-CN").modifiers).toMatchObject([{ group_name: "份量", option_names: ["大份"] }]);
    expect(cartLine(translatedBurger, "Burger", { size: ["small"] }, 1, "", "fr-FR").modifiers).toMatchObject([{ group_name: "Size", option_names: ["Small"] }]);
    const shared: SharedCart = { version: 1, lines: [{ id: "l1", item_id: "burger", name: "Burger", option_ids: ["large"], quantity: 1, note: null, phone: 1 }] };
    expect(shownCart(shared, [translatedBurger], "zh-CN")[0]!.modifiers).toMatchObject([{ group_name: "份量", option_names: ["大份"] }]);
  });

  it.each([
    ["sums in cents", [["0.10", 1], ["0.20", 1]], { count: 2, subtotal: 0.3 }],
    ["multiplies quantities", [["9.10", 3], ["1.05", 2]], { count: 5, subtotal: 29.4 }],
    ["empty cart", [], { count: 0, subtotal: 0 }],
  ] as const)("totals: %s", (_case, entries, totals) => {
    const lines = entries.map(([price, quantity], n) => cartLine({ ...burger, id: `i${n}`, price, modifier_groups: [] }, "x", {}, quantity, ""));
    expect(cartTotals(lines)).toEqual(totals);
  });
});

describe("the table's cart on this phone", () => {
  const cart: SharedCart = {
    version: 7,
    lines: [
      { id: "l1", item_id: "burger", name: "Burger", option_ids: ["large"], quantity: 2, note: "no onions", phone: 1 },
      { id: "l2", item_id: "burger", name: "Burger", option_ids: ["small"], quantity: 1, note: null, phone: 2 },
    ],
  };
  const withPrices = (price: string, largeAdjustment: string, available = true): MenuItem => ({
    ...burger,
    price,
    is_available: available,
    translations: { "fr-FR": { name: "Hambourgeois" } },
    modifier_groups: [{ ...burger.modifier_groups[0]!, options: [
      { id: "small", name: "Small", price_adjustment: 0 },
      { id: "large", name: "Large", price_adjustment: largeAdjustment },
    ] } as MenuItem["modifier_groups"][number]],
  });

  it("reads each line in the phone's language at the menu's current prices, with its adder", () => {
    const [large, small] = shownCart(cart, [withPrices("10.00", "2.00")], "fr-FR");
    expect(large).toMatchObject({ key: "l1", name: "Hambourgeois", quantity: 2, note: "no onions", phone: 1, available: true });
    expect(large!.unit_price).toBeCloseTo(12, 9);
    expect(large!.modifiers?.[0]?.option_names).toEqual(["Large"]);
    expect(small).toMatchObject({ key: "l2", phone: 2, available: true });
    expect(cartTotals(shownCart(cart, [withPrices("10.00", "2.00")], "en-US"))).toEqual({ count: 3, subtotal: 34 });
    expect(shownCart(null, [burger], "en-US")).toEqual([]);
  });

  it.each([
    ["sold out", [withPrices("9.10", "1.20", false)], ["l1", "l2"]],
    ["taken off the menu", [], ["l1", "l2"]],
    ["an option gone", [{ ...burger, modifier_groups: [{ ...burger.modifier_groups[0]!, options: [{ id: "small", name: "Small", price_adjustment: 0 }] } as MenuItem["modifier_groups"][number]] }], ["l1"]],
  ])("marks lines the menu no longer serves: %s", (_, items, expected) => {
    const shown = shownCart(cart, items, "en-US");
    expect(shown.filter((l) => !l.available).map((l) => l.key)).toEqual(expected);
    expect(shown.map((l) => l.name)).toEqual(["Burger", "Burger"]);
  });
});
