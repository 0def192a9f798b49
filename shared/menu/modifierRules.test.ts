import { describe, expect, it } from "vitest";
import { buildModifiers, lineKey } from "./lines";
import { choiceProblem, clickOption, defaultChoice, type ModifierGroupDetail } from "./modifierRules";

const options = (...ids: string[]) => ids.map((id, i) => ({ id, name: id.toUpperCase(), price_adjustment: i, sort_order: i }));
const group = (fields: Partial<ModifierGroupDetail>): ModifierGroupDetail => ({ id: "g", name: "Size", modifier_options: options("a", "b", "c", "d"), ...fields });

describe("modifier rules", () => {
  // The backend refuses exactly what these refuse (same rule, same wording).
  it.each([
    ["required with min 0 needs one", group({ is_required: true, min_selections: 0, selection_type: "multiple" }), [], 'Please select at least 1 option(s) for "Size".'],
    ["required with min 0 takes one", group({ is_required: true, min_selections: 0, selection_type: "multiple" }), ["a"], null],
    ["required with min null needs one", group({ is_required: true, min_selections: null }), [], 'Please select at least 1 option(s) for "Size".'],
    ["optional group may stay empty", group({ is_required: false, min_selections: 0, selection_type: "multiple" }), [], null],
    ["min 2 max 3 with one", group({ min_selections: 2, max_selections: 3, selection_type: "multiple" }), ["a"], 'Please select at least 2 option(s) for "Size".'],
    ["min 2 max 3 with three", group({ min_selections: 2, max_selections: 3, selection_type: "multiple" }), ["a", "b", "c"], null],
    ["min 2 max 3 with four", group({ min_selections: 2, max_selections: 3, selection_type: "multiple" }), ["a", "b", "c", "d"], 'Please select no more than 3 option(s) for "Size".'],
    ["single choice takes one whatever its max", group({ selection_type: "SINGLE", max_selections: 3 }), ["a", "b"], 'Please select no more than 1 option(s) for "Size".'],
  ])("%s", (_case, g, chosen, problem) => {
    expect(choiceProblem([g], { g: chosen })).toBe(problem);
  });

  it.each([
    ["single choice replaces", group({ selection_type: "single" }), ["a"], "b", ["b"]],
    ["single choice keeps a repeated click", group({ selection_type: "single" }), ["a"], "a", ["a"]],
    ["multiple choice toggles off", group({ selection_type: "multiple" }), ["a", "b"], "a", ["b"]],
    ["max reached blocks", group({ selection_type: "multiple", max_selections: 2 }), ["a", "b"], "c", ["a", "b"]],
    ["no max never blocks", group({ selection_type: "multiple", max_selections: null }), ["a", "b", "c"], "d", ["a", "b", "c", "d"]],
  ])("%s", (_case, g, chosen, click, after) => {
    expect(clickOption(g, chosen, click)).toEqual(after);
  });

  it.each([
    ["required single without default takes the first option", group({ selection_type: "single", is_required: true }), [], ["a"]],
    ["required single with min 0 still takes the first option", group({ selection_type: "single", is_required: true, min_selections: 0 }), [], ["a"]],
    ["single keeps only the first default", group({ selection_type: "single" }), ["c", "b"], ["b"]],
    ["multiple keeps the first max defaults", group({ selection_type: "multiple", max_selections: 2 }), ["b", "c", "d"], ["b", "c"]],
    ["optional single without default takes none", group({ selection_type: "single" }), [], []],
  ])("%s", (_case, g, defaults, chosen) => {
    const withDefaults = { ...g, modifier_options: g.modifier_options!.map((o) => ({ ...o, is_default: defaults.includes(o.id) })) };
    expect(defaultChoice(withDefaults)).toEqual(chosen);
  });

  it("gives the same line for the same choices clicked in another order", () => {
    const groups = [group({ id: "g2", name: "Extras", selection_type: "multiple" }), group({ id: "g1", selection_type: "single" })];
    const first = buildModifiers(groups, { g1: ["b"], g2: ["c", "a"] });
    const second = buildModifiers(groups, { g2: ["a", "c"], g1: ["b"] });
    expect(lineKey("item", first)).toBe("item::g1=b&g2=a,c");
    expect(lineKey("item", second)).toBe(lineKey("item", first));
    expect(first[0]).toEqual({ group_id: "g2", group_name: "Extras", option_ids: ["c", "a"], option_names: ["C", "A"], price_adjustment_total: 2 });
    expect(lineKey("item", buildModifiers(groups, {}))).toBe("item");
  });
});
