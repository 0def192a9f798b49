import type { BaseRecord } from "../store/records";

type Link = { modifier_group_id?: string; sort_order?: number | null };
const linkOrder = (a: Link, b: Link) =>
  (Number(a.sort_order) || 0) - (Number(b.sort_order) || 0) || String(a.modifier_group_id).localeCompare(String(b.modifier_group_id));
const byLanguage = (a: { language_code?: string }, b: { language_code?: string }) =>
  String(a.language_code).localeCompare(String(b.language_code));

/**
 * A row's embedded children in one order: the backend gives them in no set order, and a copy that
 * differs only there would be written again on every pull, waking every list that watches the rows.
 */
function withOrdered<T>(row: BaseRecord, field: string, order: (a: T, b: T) => number): BaseRecord {
  const children = (row as Record<string, unknown>)[field];
  return Array.isArray(children) ? { ...row, [field]: [...(children as T[])].sort(order) } : row;
}

export const storedItem = (row: BaseRecord) => withOrdered(row, "item_modifier_groups", linkOrder);
export const storedGroup = (row: BaseRecord) => withOrdered(row, "modifier_group_translations", byLanguage);
export const storedOption = (row: BaseRecord) => withOrdered(row, "modifier_option_translations", byLanguage);
