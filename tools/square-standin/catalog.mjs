// The stand-in sellers' catalogues, in Square's object shapes: categories, modifier lists and items,
// among them an item sold at a price set at the till and items sold in several sizes.

const CATEGORIES = ["Burgers", "Salads", "Sides", "Drinks", "Desserts"];
const LISTS = [
  { name: "Doneness", selection: "SINGLE", modifiers: [["Rare", 0], ["Medium", 0], ["Well Done", 0]] },
  { name: "Extras", selection: "MULTIPLE", modifiers: [["Bacon", 150], ["Cheese", 100], ["Avocado", 200]] },
  { name: "Size", selection: "SINGLE", modifiers: [["Small", 0], ["Regular", 50], ["Large", 100]] },
];
const ITEMS = [
  ["Classic Burger", 0, 1150, [0, 1]], ["Cheese Burger", 0, 1250, [0, 1]], ["Mushroom Burger", 0, 1300, [0, 1]],
  ["Veggie Burger", 0, 1100, [1]], ["Double Stack", 0, 1550, [0, 1]],
  ["Caesar Salad", 1, 950, [1]], ["Garden Salad", 1, 850, []], ["Cobb Salad", 1, 1150, [1]], ["Greek Salad", 1, 900, []],
  ["Fries", 2, 450, [2]], ["Onion Rings", 2, 550, [2]], ["Sweet Potato Fries", 2, 550, [2]], ["Coleslaw", 2, 350, []],
  ["Cola", 3, 300, [2]], ["Lemonade", 3, 350, [2]], ["Iced Tea", 3, 300, [2]], ["Sparkling Water", 3, 250, []],
  ["Milkshake", 3, 600, [2]], ["Brownie", 4, 450, []], ["Cheesecake", 4, 650, []], ["Apple Pie", 4, 550, []],
  ["Ice Cream", 4, 400, [2]], ["Cookie", 4, 250, []], ["Churros", 4, 500, []],
];

// [name, category, [variation name, cents or null for a price set at the till]...]
const VARIED = [
  ["Market Fish", 0, [["Regular", null]]],
  ["Pizza", 0, [["Small", 1000], ["Medium", 1300], ["Large", 1600]]],
  ["Coffee", 3, [["Regular", 300], ["Large", 400]]],
];

const stamp = "2026-01-05T10:00:00.000Z";
const base = (type, id) => ({ type, id, updated_at: stamp, version: 1, is_deleted: false, present_at_all_locations: true });

export function buildCatalog(currency = "USD") {
  const money = (amount) => ({ amount, currency });
  const categories = CATEGORIES.map((name, i) => ({ ...base("CATEGORY", `CAT${i + 1}`), category_data: { name } }));
  const lists = LISTS.map((list, i) => ({
    ...base("MODIFIER_LIST", `MODLIST${i + 1}`),
    modifier_list_data: {
      name: list.name,
      selection_type: list.selection,
      modifiers: list.modifiers.map(([name, amount], j) => ({
        ...base("MODIFIER", `MOD${i + 1}_${j + 1}`),
        modifier_data: { name, price_money: money(amount), ordinal: j + 1, modifier_list_id: `MODLIST${i + 1}` },
      })),
    },
  }));
  const variation = (itemId, id, name, cents) => ({
    ...base("ITEM_VARIATION", id),
    item_variation_data: cents === null
      ? { item_id: itemId, name, pricing_type: "VARIABLE_PRICING" }
      : { item_id: itemId, name, pricing_type: "FIXED_PRICING", price_money: money(cents) },
  });
  const item = (id, name, category, lists, variations) => ({
    ...base("ITEM", id),
    item_data: {
      name,
      description: `${name} from the stand-in kitchen`,
      categories: [{ id: `CAT${category + 1}`, ordinal: 0 }],
      modifier_list_info: lists.map((l) => ({ modifier_list_id: `MODLIST${l + 1}`, enabled: true })),
      variations: variations.map(([vname, cents], j) => variation(id, j ? `VAR${id.slice(4)}_${j + 1}` : `VAR${id.slice(4)}`, vname, cents)),
    },
  });
  const items = [
    ...ITEMS.map(([name, category, price, lists], i) => item(`ITEM${i + 1}`, name, category, lists, [["Regular", price]])),
    ...VARIED.map(([name, category, variations], i) => item(`ITEM${ITEMS.length + i + 1}`, name, category, [], variations)),
  ];
  // Mixed order, as Square lists objects by its own order, not by type.
  return [...items.slice(0, 8), ...categories, ...items.slice(8, 16), ...lists, ...items.slice(16)];
}
