// A modifier group in its editor, and the record saved from it.
import type { ModifierGroup } from "../../../data";

export interface OptionRow {
  id: string | null;
  name: string;
  price_adjustment: number;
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

export const EMPTY_OPTION: OptionRow = { id: null, name: "", price_adjustment: 0 };

export function newGroupForm(): GroupForm {
  return {
    id: null, name: "", selection_type: "single", is_required: false, min_selections: 0, max_selections: 1,
    options: [{ ...EMPTY_OPTION }], removedOptionIds: [], loadedType: null,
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
    options: (group.modifier_options ?? []).map((o) => ({ id: o.id, name: o.name ?? "", price_adjustment: Number(o.price_adjustment ?? 0) })),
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

/** Option rows to write, each at its position among all rows; nameless rows are skipped. */
export function optionRecords(form: GroupForm, groupId: string) {
  return form.options.flatMap((row, index) =>
    row.name.trim() === "" ? [] : [{ id: row.id ?? undefined, group_id: groupId, name: row.name, price_adjustment: row.price_adjustment || 0, sort_order: index }],
  );
}
