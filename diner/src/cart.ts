import { buildModifiers, lineKey, unitPrice, type CartLine } from "../../shared/menu/lines";
import { sortedOptions } from "../../shared/menu/modifierRules";
import type { ModifierGroupDetail } from "../../shared/menu/modifierRules";
import type { MenuItem } from "./types";

/** The diners' menu lists a group's options as `options`; the shared rules read `modifier_options`. */
export function ruleGroups(item: MenuItem): ModifierGroupDetail[] {
  return item.modifier_groups.map((g) => {
    const { options, ...group } = g as ModifierGroupDetail & { options?: ModifierGroupDetail["modifier_options"] };
    return { ...group, modifier_options: g.modifier_options ?? options ?? [] };
  });
}

/** One cart line for `item` with the chosen options; `name` is the name the diner reads. */
export function cartLine(item: MenuItem, name: string, choices: Record<string, readonly string[]>, quantity: number, note: string): CartLine {
  const modifiers = buildModifiers(ruleGroups(item), choices);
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

/** Count and subtotal in cents, so sums of prices such as 0.1 + 0.2 come out exact. */
export function cartTotals(lines: readonly CartLine[]): { count: number; subtotal: number } {
  const cents = lines.reduce((sum, l) => sum + Math.round(l.unit_price * 100) * l.quantity, 0);
  return { count: lines.reduce((sum, l) => sum + l.quantity, 0), subtotal: cents / 100 };
}

export function moneyFormat(language: string, currencyCode: string | null | undefined): (value: unknown) => string {
  const format = (() => {
    try {
      return new Intl.NumberFormat(language, { style: "currency", currency: currencyCode || "USD" });
    } catch {
      return new Intl.NumberFormat(language, { minimumFractionDigits: 2, maximumFractionDigits: 2 });
    }
  })();
  return (value) => {
    const n = typeof value === "number" ? value : Number.parseFloat(String(value ?? ""));
    return format.format(Number.isFinite(n) ? n : 0);
  };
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

/** The cart at the menu's current prices; lines the menu no longer serves keep theirs. */
export function repriced(lines: readonly CartLine[], items: readonly MenuItem[]): CartLine[] {
  const gone = unavailableLines(lines, items);
  const byId = new Map(items.map((i) => [i.id, i]));
  return lines.map((line) => {
    const item = byId.get(line.item_id);
    if (!item || gone.has(line.key)) return line;
    const modifiers = buildModifiers(ruleGroups(item), chosenOptions(line));
    const unit_price = unitPrice(item.price, modifiers);
    return unit_price === line.unit_price ? line : { ...line, unit_price, modifiers };
  });
}
