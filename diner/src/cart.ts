import { buildModifiers, lineKey, unitPrice, type CartLine } from "../../shared/menu/lines";
import { sortedOptions } from "../../shared/menu/modifierRules";
import type { ModifierGroupDetail } from "../../shared/menu/modifierRules";
import { subtotalOf } from "../../shared/money";
import { translated } from "./i18n";
import type { MenuItem, SharedCart } from "./types";

/**
 * The diners' menu lists a group's options as `options`; the shared rules read `modifier_options`.
 * With a `language`, groups and options carry their names in it.
 */
export function ruleGroups(item: MenuItem, language?: string): ModifierGroupDetail[] {
  const name = (record: Parameters<typeof translated>[0]) => (language ? translated(record, language).name : record.name);
  return item.modifier_groups.map(({ options, ...group }) => ({
    ...group,
    name: name(group),
    modifier_options: (group.modifier_options ?? options ?? []).map((o) => ({ ...o, name: name(o) })),
  }));
}

/** One cart line for `item` with the chosen options, named as the diner reads them in `language`. */
export function cartLine(item: MenuItem, name: string, choices: Record<string, readonly string[]>, quantity: number, note: string, language?: string): CartLine {
  const modifiers = buildModifiers(ruleGroups(item, language), choices);
  // A note is one line on the ticket; the backend refuses control characters such as line breaks.
  const trimmed = note.replace(/\s+/g, " ").trim();
  return {
    key: lineKey(item.id, modifiers) + (trimmed ? `#${trimmed}` : ""),
    item_id: item.id,
    name,
    unit_price: unitPrice(item.price, modifiers),
    image_url: item.image_url,
    quantity,
    modifiers,
    ...(trimmed ? { note: trimmed } : {}),
  };
}

/** The most of one line a round may carry (the backend's default bound per line). */
export const MAX_QUANTITY = 99;

export function cartTotals(lines: readonly CartLine[]): { count: number; subtotal: number } {
  return { count: lines.reduce((sum, l) => sum + l.quantity, 0), subtotal: subtotalOf(lines) };
}

/** A line of the table's cart as this phone shows it, with the number of the phone that added it. */
export interface ShownLine extends CartLine {
  phone: number;
  /** False once the menu no longer serves it as chosen: the item is gone or sold out, or an option is gone. */
  available: boolean;
}

/**
 * The table's cart in this phone's language at the menu's current prices. The server keeps ids and
 * counts only, so every phone reads names and prices from its own copy of the menu.
 */
export function shownCart(cart: SharedCart | null, items: readonly MenuItem[], language: string): ShownLine[] {
  const byId = new Map(items.map((i) => [i.id, i]));
  return (cart?.lines ?? []).map((line) => {
    const item = byId.get(line.item_id);
    const groups = item ? ruleGroups(item, language) : [];
    const choices = Object.fromEntries(groups.map((g) => [g.id, sortedOptions(g).map((o) => o.id).filter((id) => line.option_ids.includes(id))]));
    const modifiers = buildModifiers(groups, choices);
    const offered = new Set(modifiers.flatMap((m) => m.option_ids));
    return {
      key: line.id,
      item_id: line.item_id,
      name: item ? translated(item, language).name : line.name,
      unit_price: item ? unitPrice(item.price, modifiers) : 0,
      image_url: item?.image_url ?? null,
      quantity: line.quantity,
      modifiers,
      ...(line.note ? { note: line.note } : {}),
      phone: line.phone,
      available: Boolean(item?.is_available) && line.option_ids.every((id) => offered.has(id)),
    };
  });
}
