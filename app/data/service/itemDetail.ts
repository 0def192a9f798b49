import { backendClient } from "../../core/backend";
import { getDb } from "../store/db";
import { isRemoved, type Item, type ItemGroupLink, type ModifierGroup, type ModifierOption } from "../store/records";
import { bySortOrder } from "./menu";

export interface DetailGroup extends ModifierGroup {
  modifier_options: ModifierOption[];
}

/** An item with the groups an order for it may use, each with the options it may choose. */
export interface ItemDetail extends Item {
  item_modifier_groups: { modifier_group_id: string; sort_order?: number | null; modifier_groups: DetailGroup }[];
}

/**
 * Joins an item's links to the groups and options at hand. A link to a removed or unknown group, and
 * a removed option, are left out: the backend refuses an order that uses them.
 */
export function assembleItemDetail(
  item: Item, links: readonly ItemGroupLink[], groups: readonly ModifierGroup[], options: readonly ModifierOption[],
): ItemDetail {
  const live = new Map(groups.filter((g) => !isRemoved(g)).map((g) => [g.id, g]));
  const usable = links
    .filter((l) => live.has(l.modifier_group_id))
    .sort(bySortOrder)
    .map((link) => {
      const group = live.get(link.modifier_group_id)!;
      const own = options.filter((o) => o.group_id === group.id && !isRemoved(o)).sort(bySortOrder);
      return { modifier_group_id: group.id, sort_order: link.sort_order, modifier_groups: { ...group, modifier_options: own } };
    });
  return { ...item, item_modifier_groups: usable };
}

async function assembleFromStore(item: Item, links: readonly ItemGroupLink[]): Promise<ItemDetail> {
  const db = getDb();
  const groupIds = links.map((l) => l.modifier_group_id);
  if (groupIds.length === 0) return assembleItemDetail(item, links, [], []);
  const [groups, options] = await Promise.all([
    db.modifierGroups.bulkGet(groupIds),
    db.modifierOptions.where("group_id").anyOf(groupIds).toArray(),
  ]);
  return assembleItemDetail(item, links, groups.filter((g): g is ModifierGroup => !!g), options);
}

/**
 * An item's details read from the local store alone (fit for a live query): null when the store does
 * not hold the item, undefined when its copy was stored without its links.
 */
export async function readLocalItemDetail(id: string): Promise<ItemDetail | null | undefined> {
  const item = await getDb().items.get(id);
  if (!item || isRemoved(item)) return null;
  return item.item_modifier_groups ? assembleFromStore(item, item.item_modifier_groups) : undefined;
}

/** The links the backend holds, for a copy stored before items were kept with theirs. */
async function remoteLinks(itemId: string): Promise<ItemGroupLink[] | null> {
  try {
    const { data, error } = await backendClient
      .from("item_modifier_groups").select("modifier_group_id, sort_order").eq("item_id", itemId);
    return error || !Array.isArray(data) ? null : (data as ItemGroupLink[]);
  } catch {
    return null;
  }
}

/**
 * An item's details from the local store, so orders are taken the same with or without the backend;
 * null when the store does not hold the item, or holds it without its links and the backend cannot say.
 */
export async function getLocalItemDetail(id: string): Promise<ItemDetail | null> {
  const detail = await readLocalItemDetail(id);
  if (detail !== undefined) return detail;
  const [item, links] = await Promise.all([getDb().items.get(id), remoteLinks(id)]);
  return item && links ? assembleFromStore(item, links) : null;
}
