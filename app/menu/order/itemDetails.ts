import type { ItemDetail } from "../../data";
import { buildModifiers, unitPrice, type CartLine } from "../../../shared/menu/lines";
import { choiceProblem, type ModifierGroupDetail } from "../../../shared/menu/modifierRules";

/** The item's groups in link order; links without a usable group are skipped. */
export function detailGroups(item: Pick<ItemDetail, "item_modifier_groups">): ModifierGroupDetail[] {
  return [...(item.item_modifier_groups ?? [])]
    .sort((a, b) => (Number(a.sort_order) || 0) - (Number(b.sort_order) || 0))
    .map((link) => link.modifier_groups as ModifierGroupDetail | null | undefined)
    .filter((g): g is ModifierGroupDetail => !!g && typeof g.id === "string");
}

/** "changed": the order will charge another price than the one quoted; "unavailable": it would be refused. */
export type LineStanding = "current" | "changed" | "unavailable";

export interface PricedLine extends CartLine {
  /** The unit price the line was added at. */
  quoted_price: number;
  standing: LineStanding;
}

const CENT = 0.005;

/**
 * A cart line priced as the order will be, from the item's details as the store has them now;
 * undefined details (not read yet, or stored without links) leave the line as it was quoted.
 */
export function priceLine(line: CartLine, detail: ItemDetail | null | undefined): PricedLine {
  const quoted = { ...line, quoted_price: line.unit_price };
  if (detail === undefined) return { ...quoted, standing: "current" };
  if (detail === null || detail.is_available === false) return { ...quoted, standing: "unavailable" };
  const groups = detailGroups(detail);
  const choices: Record<string, string[]> = {};
  for (const modifier of line.modifiers ?? []) {
    const group = groups.find((g) => g.id === modifier.group_id);
    const known = new Set((group?.modifier_options ?? []).map((o) => o.id));
    if (!group || !modifier.option_ids.every((id) => known.has(id))) return { ...quoted, standing: "unavailable" };
    choices[group.id] = modifier.option_ids;
  }
  if (choiceProblem(groups, choices)) return { ...quoted, standing: "unavailable" };
  const modifiers = buildModifiers(groups, choices);
  const price = unitPrice(detail.base_price, modifiers);
  return {
    ...quoted,
    unit_price: price,
    ...(modifiers.length ? { modifiers } : {}),
    standing: Math.abs(price - line.unit_price) >= CENT ? "changed" : "current",
  };
}
