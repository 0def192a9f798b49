import { buildModifiers, lineKey, unitPrice, type CartLine, type CartModifier } from "../../shared/menu/lines";
import { sortedOptions } from "../../shared/menu/modifierRules";
import type { ModifierGroupDetail } from "../../shared/menu/modifierRules";
import { subtotalOf } from "../../shared/money";
import { translated } from "./i18n";
import type { MenuItem } from "./types";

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

/** The same item with the same choices and note adds to its line; a quantity of 0 removes it. */
export function addLine(lines: readonly CartLine[], line: CartLine): CartLine[] {
  const existing = lines.find((l) => l.key === line.key);
  if (!existing) return [...lines, line];
  return lines.map((l) => (l.key === line.key ? { ...l, quantity: Math.min(MAX_QUANTITY, l.quantity + line.quantity) } : l));
}

export function setQuantity(lines: readonly CartLine[], key: string, quantity: number): CartLine[] {
  return quantity <= 0 ? lines.filter((l) => l.key !== key) : lines.map((l) => (l.key === key ? { ...l, quantity: Math.min(MAX_QUANTITY, quantity) } : l));
}

export function cartTotals(lines: readonly CartLine[]): { count: number; subtotal: number } {
  return { count: lines.reduce((sum, l) => sum + l.quantity, 0), subtotal: subtotalOf(lines) };
}

/** The cart once a round is stored: what the round carried is taken off, what was added since stays. */
export function withoutSent(lines: readonly CartLine[], sent: readonly CartLine[]): CartLine[] {
  return lines.flatMap((l) => {
    const quantity = l.quantity - sent.filter((s) => s.key === l.key).reduce((sum, s) => sum + s.quantity, 0);
    return quantity > 0 ? [{ ...l, quantity }] : [];
  });
}

const chosenOptions = (line: CartLine) => Object.fromEntries((line.modifiers ?? []).map((m) => [m.group_id, m.option_ids]));

/** Lines the menu no longer serves as chosen: the item is gone or sold out, or a chosen option is gone. */
export function unavailableLines(lines: readonly CartLine[], items: readonly MenuItem[]): Set<string> {
  const byId = new Map(items.map((i) => [i.id, i]));
  return new Set(lines.filter((line) => {
    const item = byId.get(line.item_id);
    if (!item?.is_available) return true;
    const options = new Set(ruleGroups(item).flatMap((g) => sortedOptions(g).map((o) => o.id)));
    return (line.modifiers ?? []).some((m) => m.option_ids.some((id) => !options.has(id)));
  }).map((line) => line.key));
}

/** Fresh prices under the names the diner read when adding the line. */
const keepNames = (fresh: CartModifier[], known: readonly CartModifier[] = []): CartModifier[] =>
  fresh.map((m) => {
    const read = known.find((k) => k.group_id === m.group_id);
    return read ? { ...m, group_name: read.group_name, option_names: read.option_names } : m;
  });

/** The cart at the menu's current prices; lines the menu no longer serves keep theirs. */
export function repriced(lines: readonly CartLine[], items: readonly MenuItem[]): CartLine[] {
  const gone = unavailableLines(lines, items);
  const byId = new Map(items.map((i) => [i.id, i]));
  return lines.map((line) => {
    const item = byId.get(line.item_id);
    if (!item || gone.has(line.key)) return line;
    const modifiers = keepNames(buildModifiers(ruleGroups(item), chosenOptions(line)), line.modifiers);
    const unit_price = unitPrice(item.price, modifiers);
    return unit_price === line.unit_price ? line : { ...line, unit_price, modifiers };
  });
}
