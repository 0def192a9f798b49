import type { ModifierGroupDetail } from "../../../shared/menu/modifierRules";

/** An item as `getItem` reads it, with its linked modifier groups. */
export interface ItemDetail {
  id: string;
  default_name?: string | null;
  default_description?: string | null;
  base_price?: number | string | null;
  image_large_url?: string | null;
  item_modifier_groups?: { sort_order?: number | null; modifier_groups?: ModifierGroupDetail | null }[] | null;
}

/** The item's groups in link order; links without a usable group are skipped. */
export function detailGroups(item: ItemDetail): ModifierGroupDetail[] {
  return [...(item.item_modifier_groups ?? [])]
    .sort((a, b) => (Number(a.sort_order) || 0) - (Number(b.sort_order) || 0))
    .map((link) => link.modifier_groups)
    .filter((g): g is ModifierGroupDetail => !!g && typeof g.id === "string");
}

/**
 * Item details kept for the page's life. Only answers are kept: a failed read is asked again next
 * time, since an item added without its groups would be refused by the backend.
 */
export function createItemDetails(read: (id: string) => Promise<ItemDetail | null>) {
  const known = new Map<string, ItemDetail>();
  return async (id: string): Promise<ItemDetail | null> => {
    const hit = known.get(id);
    if (hit) return hit;
    let item: ItemDetail | null = null;
    try {
      item = await read(id);
    } catch (error) {
      console.warn("[Menu] item details could not be read:", error);
    }
    if (item) known.set(id, item);
    return item;
  };
}
