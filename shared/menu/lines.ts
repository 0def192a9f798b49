import { toAmount } from "../money";
import { sortedOptions, type ModifierGroupDetail } from "./modifierRules";

export interface CartModifier {
  group_id: string;
  group_name: string;
  option_ids: string[];
  option_names: string[];
  price_adjustment_total: number;
}

export interface CartLine {
  key: string;
  item_id: string;
  name: string;
  unit_price: number;
  image_url: string | null;
  quantity: number;
  modifiers?: CartModifier[];
  /** Kitchen note of this line, printed under it on the ticket. */
  note?: string;
  /** The course staff chose for this line; without one it takes its item's default. */
  course_id?: string;
}

/** What the backend takes for one line: ids and counts only, it prices the rest itself. */
export interface OrderLineRequest {
  item_id: string;
  quantity: number;
  modifiers?: { option_ids: string[] }[];
  special_instructions?: string;
  course_id?: string;
}

/** Same item and same choices, in any click order, give the same key. */
export function lineKey(itemId: string, modifiers: readonly CartModifier[] | undefined): string {
  const parts = (modifiers ?? [])
    .filter((m) => m.group_id && m.option_ids.length > 0)
    .map((m) => ({ group: m.group_id, ids: [...new Set(m.option_ids)].sort() }))
    .sort((a, b) => (a.group < b.group ? -1 : a.group > b.group ? 1 : 0))
    .map((p) => `${p.group}=${p.ids.join(",")}`);
  return parts.length === 0 ? itemId : `${itemId}::${parts.join("&")}`;
}

export const unitPrice = (basePrice: unknown, modifiers: readonly CartModifier[] | undefined): number =>
  toAmount(basePrice) + (modifiers ?? []).reduce((sum, m) => sum + m.price_adjustment_total, 0);

/** The chosen options of each group, in group order, with names and prices; groups without a choice are left out. */
export function buildModifiers(groups: readonly ModifierGroupDetail[], choices: Readonly<Record<string, readonly string[]>>): CartModifier[] {
  return groups.flatMap((group) => {
    const ids = [...(choices[group.id] ?? [])];
    if (ids.length === 0) return [];
    const options = sortedOptions(group);
    const picked = ids.map((id) => options.find((o) => o.id === id)).filter((o) => o !== undefined);
    return [{
      group_id: group.id,
      group_name: group.name ?? "",
      option_ids: ids,
      option_names: picked.map((o) => o.name ?? ""),
      price_adjustment_total: picked.reduce((sum, o) => sum + toAmount(o.price_adjustment), 0),
    }];
  });
}

export function orderLines(lines: readonly CartLine[]): OrderLineRequest[] {
  return lines.map((line) => ({
    item_id: line.item_id,
    quantity: line.quantity,
    ...(line.modifiers?.length ? { modifiers: line.modifiers.map((m) => ({ option_ids: [...m.option_ids] })) } : {}),
    ...(line.note?.trim() ? { special_instructions: line.note.trim() } : {}),
    ...(line.course_id ? { course_id: line.course_id } : {}),
  }));
}

/** "Size: Large • Extras: Bacon, Cheese" */
export const modifierSummary = (modifiers: readonly CartModifier[] | undefined): string =>
  (modifiers ?? []).map((m) => `${m.group_name}: ${m.option_names.join(", ")}`).join(" • ");
