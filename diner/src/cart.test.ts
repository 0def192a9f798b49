import { describe, expect, it } from "vitest";
import { addLine, cartLine, cartTotals, repriced, setQuantity, unavailableLines } from "./cart";
import type { MenuItem } from "./types";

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

  it("names a line's group and options in the diner's language, the store's names where untranslated, and keeps them on a new price", () => {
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
    const line = cartLine(translatedBurger, "汉堡", { size: ["large"] }, 1, "", "zh-CN");
    expect(line.modifiers).toMatchObject([{ group_name: "份量", option_names: ["大份"] }]);
    expect(cartLine(translatedBurger, "Burger", { size: ["small"] }, 1, "", "fr-FR").modifiers).toMatchObject([{ group_name: "Size", option_names: ["Small"] }]);
    const dearer = { ...translatedBurger, price: "10.10" };
    const [again] = repriced([line], [dearer]);
    expect(again!.unit_price).toBeCloseTo(11.3, 9);
    expect(again!.modifiers).toMatchObject([{ group_name: "份量", option_names: ["大份"] }]);
  });

  it("adds the same choices and note to one line, and keeps other notes apart", () => {
    let lines = addLine([], cartLine(burger, "B", { size: ["small"] }, 1, ""));
    lines = addLine(lines, cartLine(burger, "B", { size: ["small"] }, 2, " "));
    lines = addLine(lines, cartLine(burger, "B", { size: ["small"] }, 1, "no onions"));
    expect(lines.map((l) => [l.quantity, l.note])).toEqual([[3, undefined], [1, "no onions"]]);
    expect(setQuantity(lines, lines[0]!.key, 0)).toHaveLength(1);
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

describe("the cart against a menu that changed", () => {
  const large = cartLine(burger, "B", { size: ["large"] }, 1, "");
  const small = cartLine(burger, "B", { size: ["small"] }, 1, "");
  const withPrices = (price: string, largeAdjustment: string, available = true): MenuItem => ({
    ...burger,
    price,
    is_available: available,
    modifier_groups: [{ ...burger.modifier_groups[0]!, options: [
      { id: "small", name: "Small", price_adjustment: 0 },
      { id: "large", name: "Large", price_adjustment: largeAdjustment },
    ] } as MenuItem["modifier_groups"][number]],
  });

  it("takes the store's new prices, of the item and of its options", () => {
    const [l, s] = repriced([large, small], [withPrices("10.00", "2.00")]);
    expect(l!.unit_price).toBeCloseTo(12, 9);
    expect(s!.unit_price).toBeCloseTo(10, 9);
    expect(repriced([small], [burger])[0]).toBe(small);
  });

  it.each([
    ["sold out", [withPrices("9.10", "1.20", false)], [large.key, small.key]],
    ["taken off the menu", [], [large.key, small.key]],
    ["an option gone", [{ ...burger, modifier_groups: [{ ...burger.modifier_groups[0]!, options: [{ id: "small", name: "Small", price_adjustment: 0 }] } as MenuItem["modifier_groups"][number]] }], [large.key]],
  ])("marks lines the menu no longer serves: %s", (_, items, expected) => {
    expect([...unavailableLines([large, small], items)]).toEqual(expected);
  });
});
