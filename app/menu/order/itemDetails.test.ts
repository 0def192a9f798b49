import { describe, expect, it } from "vitest";
import type { ItemDetail } from "../../data";
import type { CartLine } from "../../../shared/menu/lines";
import { detailGroups, priceLine } from "./itemDetails";

const group = (id: string, options: [string, number][], rules: Record<string, unknown> = {}) => ({
  modifier_group_id: id,
  modifier_groups: {
    id, merchant_id: "m", name: id, selection_type: "single", ...rules,
    modifier_options: options.map(([oid, price]) => ({ id: oid, group_id: id, name: oid, price_adjustment: price })),
  },
});
const combo = (price: number, groups: ItemDetail["item_modifier_groups"], more: Partial<ItemDetail> = {}): ItemDetail =>
  ({ id: "combo", merchant_id: "m", default_name: "Combo", base_price: price, item_modifier_groups: groups, ...more });
const drink = group("drink", [["cola", 0], ["shake", 1.5]], { is_required: true });

/** The combo with a shake, quoted at 10.50 when it was added. */
const line: CartLine = {
  key: "combo::drink=shake", item_id: "combo", name: "Combo", unit_price: 10.5, image_url: null, quantity: 2,
  modifiers: [{ group_id: "drink", group_name: "drink", option_ids: ["shake"], option_names: ["shake"], price_adjustment_total: 1.5 }],
};

describe("a cart line priced from the store as it is now", () => {
  it.each<[string, ItemDetail | null | undefined, string, number]>([
    ["unchanged", combo(9, [drink]), "current", 10.5],
    ["details not known yet", undefined, "current", 10.5],
    ["the item's price raised", combo(9.5, [drink]), "changed", 11],
    ["the option's price lowered", combo(9, [group("drink", [["cola", 0], ["shake", 1]], { is_required: true })]), "changed", 10],
    ["an optional group linked later", combo(9, [drink, group("sauce", [["bbq", 0.5]])]), "current", 10.5],
    ["a required group linked later", combo(9, [drink, group("sauce", [["bbq", 0.5]], { is_required: true })]), "unavailable", 10.5],
    ["the chosen option removed", combo(9, [group("drink", [["cola", 0]], { is_required: true })]), "unavailable", 10.5],
    ["the chosen group removed", combo(9, []), "unavailable", 10.5],
    ["the item sold out", combo(9, [drink], { is_available: false }), "unavailable", 10.5],
    ["the item deleted", null, "unavailable", 10.5],
  ])("%s", (_case, detail, standing, unit) => {
    const priced = priceLine(line, detail);
    expect(priced).toMatchObject({ standing, unit_price: unit, quoted_price: 10.5, quantity: 2 });
  });
});

describe("item groups", () => {
  it("orders groups by their link and skips links without a group", () => {
    const groups = detailGroups({
      item_modifier_groups: [
        { ...group("late", []), sort_order: 2 },
        { modifier_group_id: "x", sort_order: 1, modifier_groups: null as never },
        group("first", []),
        { modifier_group_id: "y", sort_order: 1, modifier_groups: { id: 7 } as never },
      ],
    });
    expect(groups.map((g) => g.id)).toEqual(["first", "late"]);
  });
});
