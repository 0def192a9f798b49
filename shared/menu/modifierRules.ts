/** A modifier group as the item details carry it. */
export interface ModifierOptionDetail {
  id: string;
  name?: string | null;
  description?: string | null;
  price_adjustment?: number | string | null;
  is_default?: boolean | null;
  sort_order?: number | null;
}

export interface ModifierGroupDetail {
  id: string;
  name?: string | null;
  description?: string | null;
  selection_type?: string | null;
  is_required?: boolean | null;
  min_selections?: number | null;
  max_selections?: number | null;
  modifier_options?: ModifierOptionDetail[] | null;
}

export type SelectionKind = "SINGLE" | "MULTIPLE";

interface SelectionRules {
  /** Most options the group takes, null for no limit. */
  most(group: ModifierGroupDetail): number | null;
  /** The choice after clicking `optionId`. */
  click(chosen: readonly string[], optionId: string, most: number | null): string[];
  /** The preselected options, from the defaults in `sort_order`. */
  defaults(defaults: string[], options: readonly ModifierOptionDetail[], least: number, most: number | null): string[];
}

const finite = (n: number | null | undefined): number | null => (typeof n === "number" && Number.isFinite(n) ? n : null);

const SELECTION: Record<SelectionKind, SelectionRules> = {
  SINGLE: {
    most: () => 1,
    click: (_chosen, optionId) => [optionId],
    defaults: (defaults, options, least) =>
      defaults.length > 0 ? defaults.slice(0, 1) : least > 0 && options[0] ? [options[0].id] : [],
  },
  MULTIPLE: {
    most: (group) => finite(group.max_selections),
    click: (chosen, optionId, most) => {
      if (chosen.includes(optionId)) return chosen.filter((id) => id !== optionId);
      return most !== null && chosen.length >= most ? [...chosen] : [...chosen, optionId];
    },
    defaults: (defaults, _options, _least, most) => (most !== null ? defaults.slice(0, most) : defaults),
  },
};

export const selectionKind = (group: ModifierGroupDetail): SelectionKind =>
  String(group.selection_type ?? "").toUpperCase() === "SINGLE" ? "SINGLE" : "MULTIPLE";

/** The backend's rule: a required group needs at least one option, and never fewer than its minimum. */
export const leastOptions = (group: ModifierGroupDetail): number =>
  Math.max(finite(group.min_selections) ?? 0, group.is_required ? 1 : 0);

export const mostOptions = (group: ModifierGroupDetail): number | null => SELECTION[selectionKind(group)].most(group);

export const sortedOptions = (group: ModifierGroupDetail): ModifierOptionDetail[] =>
  [...(group.modifier_options ?? [])].sort((a, b) => (Number(a.sort_order) || 0) - (Number(b.sort_order) || 0));

export function defaultChoice(group: ModifierGroupDetail): string[] {
  const options = sortedOptions(group);
  const defaults = options.filter((o) => o.is_default).map((o) => o.id);
  return SELECTION[selectionKind(group)].defaults(defaults, options, leastOptions(group), mostOptions(group));
}

export const clickOption = (group: ModifierGroupDetail, chosen: readonly string[], optionId: string): string[] =>
  SELECTION[selectionKind(group)].click(chosen, optionId, mostOptions(group));

export interface BrokenRule {
  group: ModifierGroupDetail;
  rule: "least" | "most";
  limit: number;
}

/** The first group whose choice breaks its rule, or null when every group is satisfied. */
export function brokenRule(groups: readonly ModifierGroupDetail[], choices: Readonly<Record<string, readonly string[]>>): BrokenRule | null {
  for (const group of groups) {
    const count = choices[group.id]?.length ?? 0;
    const least = leastOptions(group);
    const most = mostOptions(group);
    if (count < least) return { group, rule: "least", limit: least };
    if (most !== null && count > most) return { group, rule: "most", limit: most };
  }
  return null;
}

/** The first broken rule, worded as the backend words it, or null when every group is satisfied. */
export function choiceProblem(groups: readonly ModifierGroupDetail[], choices: Readonly<Record<string, readonly string[]>>): string | null {
  const broken = brokenRule(groups, choices);
  if (!broken) return null;
  const name = broken.group.name ?? "";
  return broken.rule === "least"
    ? `Please select at least ${broken.limit} option(s) for "${name}".`
    : `Please select no more than ${broken.limit} option(s) for "${name}".`;
}
