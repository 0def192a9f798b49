// A modifier group in its editor, and the record saved from it.
import type { ModifierGroup, NameTranslation } from "../../../data";
import { parseAdjustment } from "./price";
import type { GeneratedTranslations } from "./translations";

/** A name in the store's other languages: language code → text. */
export type NameMap = Record<string, string>;

export interface OptionRow {
  /** Names the row while it has no id yet. */
  key: string;
  id: string | null;
  name: string;
  /** The price change as typed; read as a number only when saved, so "-" or "-0." stay as they are. */
  price: string;
  names: NameMap;
}

export interface GroupForm {
  id: string | null;
  name: string;
  selection_type: "single" | "multiple";
  is_required: boolean;
  min_selections: number;
  max_selections: number | null;
  names: NameMap;
  options: OptionRow[];
  removedOptionIds: string[];
  /** The group as loaded: a multiple-choice group keeps its own maximum. */
  loadedType: string | null;
}

let rows = 0;
const rowKey = () => `row-${++rows}`;

export const emptyOption = (): OptionRow => ({ key: rowKey(), id: null, name: "", price: "", names: {} });

const namesOf = (rows: readonly NameTranslation[] | null | undefined): NameMap =>
  Object.fromEntries((rows ?? []).map((row) => [row.language_code, row.translated_name ?? ""]));

const priceText = (amount: unknown): string => {
  const n = Number(amount ?? 0);
  return Number.isFinite(n) && n !== 0 ? String(n) : "";
};

export function newGroupForm(): GroupForm {
  return {
    id: null, name: "", selection_type: "single", is_required: false, min_selections: 0, max_selections: 1, names: {},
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
    names: namesOf(group.modifier_group_translations),
    options: (group.modifier_options ?? []).map((o) => ({
      key: rowKey(), id: o.id, name: o.name ?? "", price: priceText(o.price_adjustment), names: namesOf(o.modifier_option_translations),
    })),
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

/**
 * The languages the editor offers names in: the store's languages other than its own, or, for a store
 * that names none, those the group already holds.
 */
export function nameLanguages(form: GroupForm, supported: readonly string[], ownLanguage: string): string[] {
  if (supported.length > 0) return supported.filter((code) => code !== ownLanguage);
  const held = new Set([...Object.keys(form.names), ...form.options.flatMap((row) => Object.keys(row.names))]);
  return [...held].filter((code) => code !== ownLanguage).sort();
}

/** The names to write: as the data service takes translations. */
export const translationsOf = (names: NameMap) => Object.fromEntries(Object.entries(names).map(([code, name]) => [code, { name }]));

function generatedInto(name: string, names: NameMap, generated: ReadonlyMap<string, GeneratedTranslations>) {
  const reply = generated.get(name.trim());
  if (!reply) return { name, names };
  const others = Object.fromEntries(Object.entries(reply.others).map(([code, entry]) => [code, entry.name]));
  return { name: reply.source?.name.trim() ? reply.source.name : name, names: { ...names, ...others } };
}

/** The form with generated names: each name polished and its other languages filled, by its own reply. */
export function withGeneratedNames(form: GroupForm, generated: ReadonlyMap<string, GeneratedTranslations>): GroupForm {
  return {
    ...form,
    ...generatedInto(form.name, form.names, generated),
    options: form.options.map((row) => ({ ...row, ...generatedInto(row.name, row.names, generated) })),
  };
}
