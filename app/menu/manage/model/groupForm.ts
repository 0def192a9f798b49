// A modifier group in its editor, and the record saved from it.
import type { ModifierGroup } from "../../../data";
import { parseAdjustment } from "./price";

export interface OptionRow {
  /** Names the row while it has no id yet. */
  key: string;
  id: string | null;
  name: string;
  /** The price change as typed; read as a number only when saved, so "-" or "-0." stay as they are. */
  price: string;
}

export interface GroupForm {
  id: string | null;
  name: string;
  selection_type: "single" | "multiple";
  is_required: boolean;
  min_selections: number;
  max_selections: number | null;
  options: OptionRow[];
  removedOptionIds: string[];
  /** The group as loaded: a multiple-choice group keeps its own maximum. */
  loadedType: string | null;
}

let rows = 0;
const rowKey = () => `row-${++rows}`;

export const emptyOption = (): OptionRow => ({ key: rowKey(), id: null, name: "", price: "" });

const priceText = (amount: unknown): string => {
  const n = Number(amount ?? 0);
  return Number.isFinite(n) && n !== 0 ? String(n) : "";
};

export function newGroupForm(): GroupForm {
  return {
    id: null, name: "", selection_type: "single", is_required: false, min_selections: 0, max_selections: 1,
    options: [emptyOption()], removedOptionIds: [], loadedType: null,
  };
}

export function groupFormOf(group: ModifierGroup): GroupForm {
  return {
    id: group.id,
    name: group.name ?? "",
    selection_type: group.selection_type === "multiple" ? "multiple" : "single",
    is_required: Boolean(group.is_required),
    min_selections: Number(group.min_selections ?? 0),
    max_selections: group.max_selections ?? null,
    options: (group.modifier_options ?? []).map((o) => ({ key: rowKey(), id: o.id, name: o.name ?? "", price: priceText(o.price_adjustment) })),
    removedOptionIds: [],
    loadedType: group.selection_type ?? null,
  };
}

/** The group row to write: minimum and maximum follow from the type and the required flag. */
export function groupRecord(form: GroupForm, merchantId: string) {
  const min = form.is_required ? (form.min_selections > 0 ? form.min_selections : 1) : 0;
  const max = form.selection_type === "single" ? 1 : form.loadedType === "multiple" ? form.max_selections : 10;
  return {
    ...(form.id ? { id: form.id } : {}),
    merchant_id: merchantId,
    name: form.name,
    selection_type: form.selection_type,
    is_required: form.is_required,
    min_selections: min,
    max_selections: max,
  };
}

/** The option to write for the row at `index` among all rows, or null for a nameless row. */
export const optionRecord = (row: OptionRow, index: number, groupId: string) =>
  row.name.trim() === "" ? null : { id: row.id ?? undefined, group_id: groupId, name: row.name, price_adjustment: parseAdjustment(row.price), sort_order: index };

/** Option rows to write, each at its position among all rows; nameless rows are skipped. */
export function optionRecords(form: GroupForm, groupId: string) {
  return form.options.flatMap((row, index) => optionRecord(row, index, groupId) ?? []);
}
