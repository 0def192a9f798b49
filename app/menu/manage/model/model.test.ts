import { describe, expect, it } from "vitest";
import { groupFormOf, groupRecord, nameLanguages, newGroupForm, optionRecords, withGeneratedNames, type GroupForm } from "./groupForm";
import { saveGroup, withProgress, type GroupWrites } from "./saveGroup";
import { linkChanges } from "./links";
import { CATEGORY_COLOURS, iconInk } from "./categoryStyle";
import { pictureFields } from "./picture";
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
      { key: "a", id: null, name: "Small", price: "", names: {} }, { key: "b", id: null, name: "", price: "", names: {} }, { key: "c", id: "o", name: "Large", price: "1.5", names: {} },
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

describe("an option's price as typed", () => {
  const saved = (price: string) => optionRecords(form({ options: [{ key: "k", id: null, name: "Mayo", price, names: {} }] }), "g")[0]?.price_adjustment;
  const form = (changes: Partial<GroupForm>): GroupForm => ({ ...newGroupForm(), name: "Sauce", ...changes });
  it.each([["-0.5", -0.5], ["-", 0], [".", 0], ["0", 0], ["-0", 0], ["", 0], ["1.25", 1.25], ["abc", 0]])("%s is saved as %s", (text, amount) => {
    expect(Object.is(saved(text), amount)).toBe(true);
  });

  it("shows a stored negative price with its sign and no text for none", () => {
    const loaded = groupFormOf({ id: "g", merchant_id: "m", modifier_options: [
      { id: "a", group_id: "g", price_adjustment: -0.5 }, { id: "b", group_id: "g", price_adjustment: 0 },
    ] });
    expect(loaded.options.map((o) => o.price)).toEqual(["-0.5", ""]);
  });
});

describe("saving a group again after a failure", () => {
  it("updates the group and the options the first try created instead of adding them twice", async () => {
    const inserted: string[] = [];
    let fail = true;
    const writes: GroupWrites = {
      upsertModifierGroup: async (g) => ({ data: { id: g.id ?? "g1", merchant_id: "m" }, error: null }),
      deleteModifierOption: async () => ({ data: null, error: null }),
      saveModifierGroupTranslations: async () => ({ data: null, error: null }),
      saveModifierOptionTranslations: async () => ({ data: null, error: null }),
      upsertModifierOption: async (o) => {
        if (o.name === "Large" && fail) return (fail = false, { data: null, error: new Error("offline") });
        if (!o.id) inserted.push(o.name!);
        return { data: { ...o, id: o.id ?? `id-${o.name}` }, error: null };
      },
    };
    let editor: GroupForm = { ...newGroupForm(), name: "Size", options: [
      { key: "s", id: null, name: "Small", price: "", names: {} }, { key: "l", id: null, name: "Large", price: "1", names: {} },
    ] };
    const attempt = () => {
      const started = editor;
      return saveGroup(started, "m", writes, (done) => (editor = withProgress(editor, started, done)));
    };
    await expect(attempt()).rejects.toThrow("offline");
    expect(editor.id).toBe("g1");
    expect(editor.options.map((o) => o.id)).toEqual(["id-Small", null]);
    await attempt();
    expect(inserted).toEqual(["Small", "Large"]);
    expect(editor.options.map((o) => o.id)).toEqual(["id-Small", "id-Large"]);
  });

  it("keeps rows added while the save ran and forgets only the removals it made", () => {
    const started: GroupForm = { ...newGroupForm(), removedOptionIds: ["x", "y"], options: [{ key: "a", id: null, name: "A", price: "", names: {} }] };
    const current: GroupForm = { ...started, removedOptionIds: ["x", "y", "z"], options: [...started.options, { key: "b", id: null, name: "B", price: "", names: {} }] };
    const done: GroupForm = { ...started, id: "g", removedOptionIds: ["y"], options: [{ key: "a", id: "id-A", name: "A", price: "", names: {} }] };
    expect(withProgress(current, started, done)).toMatchObject({
      id: "g", removedOptionIds: ["y", "z"], options: [{ key: "a", id: "id-A" }, { key: "b", id: null }],
    });
  });
});

describe("a group's names in other languages", () => {
  const stored = groupFormOf({
    id: "g", merchant_id: "m", name: "Cuisson", modifier_group_translations: [{ language_code: "zh-CN", translated_name: "熟度" }],
    modifier_options: [
      { id: "a", group_id: "g", name: "Saignant", modifier_option_translations: [{ language_code: "zh-CN", translated_name: "三分熟" }] },
      { id: "b", group_id: "g", name: "À point" },
    ],
  });

  it("are offered in the store's other languages, or in those held when the store names none", () => {
    expect(stored.names).toEqual({ "zh-CN": "熟度" });
    expect(stored.options.map((o) => o.names)).toEqual([{ "zh-CN": "三分熟" }, {}]);
    expect(nameLanguages(stored, ["fr-FR", "zh-CN", "en-US"], "fr-FR")).toEqual(["zh-CN", "en-US"]);
    expect(nameLanguages(stored, [], "fr-FR")).toEqual(["zh-CN"]);
  });

  it("take each name's own reply, polished source included, and keep languages a reply left out", () => {
    const reply = (source: string, zh: string) => ({ source: { name: source, description: "" }, others: { "zh-CN": { name: zh, description: "" } } });
    const filled = withGeneratedNames(stored, new Map([["Cuisson", reply("Cuisson", "熟度")], ["À point", reply("À point", "五分熟")]]));
    expect(filled.names).toEqual({ "zh-CN": "熟度" });
    expect(filled.options.map((o) => [o.name, o.names])).toEqual([["Saignant", { "zh-CN": "三分熟" }], ["À point", { "zh-CN": "五分熟" }]]);
  });

  it("are written after their group and after each option, once it has an id", async () => {
    const calls: string[] = [];
    const writes: GroupWrites = {
      upsertModifierGroup: async () => (calls.push("group"), { data: { id: "g", merchant_id: "m" }, error: null }),
      deleteModifierOption: async () => ({ data: null, error: null }),
      upsertModifierOption: async (o) => (calls.push(`option ${o.name}`), { data: { ...o, id: o.id ?? "new" }, error: null }),
      saveModifierGroupTranslations: async (id, map) => (calls.push(`names ${id} ${JSON.stringify(map)}`), { data: null, error: null }),
      saveModifierOptionTranslations: async (id, map) => (calls.push(`names ${id} ${JSON.stringify(map)}`), { data: null, error: null }),
    };
    const form: GroupForm = { ...stored, options: [...stored.options, { key: "n", id: null, name: "Bleu", price: "", names: { "zh-CN": "一分熟" } }] };
    await saveGroup(form, "m", writes, () => undefined);
    expect(calls).toEqual([
      "group", 'names g {"zh-CN":{"name":"熟度"}}',
      "option Saignant", 'names a {"zh-CN":{"name":"三分熟"}}',
      "option À point",
      "option Bleu", 'names new {"zh-CN":{"name":"一分熟"}}',
    ]);
  });
});

describe("an item's picture on save", () => {
  it("clears the small copy with the picture and leaves it alone while there is one", () => {
    expect(pictureFields("")).toEqual({ image_large_url: "", image_small_url: "" });
    expect(pictureFields("https://x/p.jpg")).toEqual({ image_large_url: "https://x/p.jpg" });
  });
});

describe("a category icon's colour", () => {
  it("is dark on every pale swatch, light on every dark one, and the page's own without a colour", () => {
    const inks = Object.fromEntries(CATEGORY_COLOURS.map((c) => [c.id, iconInk(c.value)]));
    for (const id of ["amber", "orange", "green", "blue", "violet", "pink", "rose", "sky"]) expect(inks[id]).toBe("#0f172a");
    for (const id of ["dark_amber", "dark_orange", "dark_green", "dark_blue", "dark_violet", "dark_pink", "dark_rose", "dark_sky"]) expect(inks[id]).toBe("#ffffff");
    expect(inks.transparent).toBeUndefined();
    expect(iconInk("#64748b")).toBe("#ffffff");
    expect(iconInk(null)).toBeUndefined();
  });
});
