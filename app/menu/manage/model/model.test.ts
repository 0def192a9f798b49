import { describe, expect, it } from "vitest";
import { groupRecord, newGroupForm, optionRecords, type GroupForm } from "./groupForm";
import { linkChanges } from "./links";
import { parsePrice } from "./price";
import { reorderUpdates } from "./reorder";
import { mapOfRows, shownLanguages, splitGenerated, translationTargets } from "./translations";

describe("translation maps", () => {
  it("merges stored rows and a generated reply per language", () => {
    const stored = mapOfRows([
      { language_code: "fr-FR", translated_name: "Frites", translated_description: null },
      { language_code: "de-DE", translated_name: "Pommes", translated_description: "knusprig" },
    ]);
    expect(stored).toEqual({ "fr-FR": { name: "Frites", description: "" }, "de-DE": { name: "Pommes", description: "knusprig" } });
    expect(shownLanguages(stored, ["fr-FR", "en-US"])).toEqual(["fr-FR"]);
    expect(shownLanguages(stored, [])).toEqual(["fr-FR", "de-DE"]);

    const reply = {
      "en-US": { name: "Burger", description: "" },
      "fr-FR": { name: "[fr] Burger", description: null },
      "xx-XX": { name: "not asked" },
    };
    expect(splitGenerated(reply, ["en-US", "fr-FR", "zh-CN"], "en-US")).toEqual({
      source: { name: "Burger", description: "" },
      others: { "fr-FR": { name: "[fr] Burger", description: "" } },
    });
  });

  it("targets the supported languages, else the default four", () => {
    expect(translationTargets({ supported_languages: ["en-US", "fr-FR"] })).toEqual(["en-US", "fr-FR"]);
    expect(translationTargets({ supported_languages: [] })).toEqual(["en-US", "zh-CN", "fr-FR", "ja-JP"]);
  });
});

describe("drag reorder", () => {
  const list = [
    { id: "a", sort_order: 1 }, { id: "b", sort_order: 2 }, { id: "c", sort_order: 3 }, { id: "d", sort_order: 4 },
  ];
  it.each([
    ["adjacent swap", 1, 2, [{ id: "c", sort_order: 2 }, { id: "b", sort_order: 3 }]],
    ["last to first", 3, 0, [{ id: "d", sort_order: 1 }, { id: "a", sort_order: 2 }, { id: "b", sort_order: 3 }, { id: "c", sort_order: 4 }]],
    ["same place", 2, 2, []],
    ["out of range", 0, 9, []],
  ])("%s sends only the changed positions", (_label, from, to, expected) => {
    expect(reorderUpdates(list, from, to)).toEqual(expected);
  });

  it("renumbers a list whose stored positions had gaps", () => {
    expect(reorderUpdates([{ id: "a", sort_order: 5 }, { id: "b", sort_order: 9 }], 0, 1)).toEqual([
      { id: "b", sort_order: 1 }, { id: "a", sort_order: 2 },
    ]);
  });
});

describe("price field", () => {
  it.each([
    ["12.5", 12.5], ["12,50", 12.5], [" 3 ", 3], [".5", 0.5], ["0", 0],
    ["", null], ["abc", null], ["1.2.3", null], ["-4", null], ["1.999", null], ["1e3", null],
  ])("%j reads as %j", (text, expected) => {
    expect(parsePrice(text)).toBe(expected);
  });
});

describe("modifier group record", () => {
  const form = (changes: Partial<GroupForm>): GroupForm => ({ ...newGroupForm(), name: "Size", ...changes });
  it.each([
    ["single, required", form({ is_required: true }), 1, 1],
    ["multiple, optional", form({ selection_type: "multiple" }), 0, 10],
    ["stored multiple keeps its rules", form({ id: "g", selection_type: "multiple", loadedType: "multiple", is_required: true, min_selections: 2, max_selections: 3 }), 2, 3],
    ["switched from single", form({ id: "g", selection_type: "multiple", loadedType: "single", max_selections: 1 }), 0, 10],
  ])("%s", (_label, f, min, max) => {
    expect(groupRecord(f, "m")).toMatchObject({ merchant_id: "m", min_selections: min, max_selections: max });
  });

  it("keeps the positions of named rows and skips nameless ones", () => {
    const rows = optionRecords(form({ options: [
      { id: null, name: "Small", price_adjustment: 0 }, { id: null, name: "", price_adjustment: 0 }, { id: "o", name: "Large", price_adjustment: 1.5 },
    ] }), "g");
    expect(rows).toEqual([
      { id: undefined, group_id: "g", name: "Small", price_adjustment: 0, sort_order: 0 },
      { id: "o", group_id: "g", name: "Large", price_adjustment: 1.5, sort_order: 2 },
    ]);
  });
});

describe("an item's group links on save", () => {
  it("drops links to removed groups, ticked or not, and writes each wanted live group once", () => {
    const active = new Set(["size", "sauce", "extras"]);
    expect(linkChanges(["size", "deleted", "sauce"], ["size", "deleted", "extras", "extras"], active)).toEqual({
      unlink: ["deleted", "sauce"],
      link: ["size", "extras"],
    });
    expect(linkChanges([], ["deleted"], active)).toEqual({ unlink: [], link: [] });
  });
});
