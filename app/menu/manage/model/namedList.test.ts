import { describe, expect, it } from "vitest";
import { moveEntry, savedList } from "./namedList";

const entries = (...names: string[]) => names.map((name, i) => ({ id: `e${i}`, name }));

describe("a store's list of names", () => {
  it.each([
    ["the second up", 1, -1, ["b", "a", "c"]],
    ["the first down", 0, 1, ["b", "a", "c"]],
    ["the first up: unchanged", 0, -1, ["a", "b", "c"]],
    ["the last down: unchanged", 2, 1, ["a", "b", "c"]],
  ] as const)("moves %s", (_case, index, step, expected) => {
    expect(moveEntry(["a", "b", "c"], index, step)).toEqual(expected);
  });

  it.each([
    ["trimmed names", entries(" Bar ", "Grill"), [{ id: "e0", name: "Bar" }, { id: "e1", name: "Grill" }]],
    ["an empty list", [], []],
    ["an empty name", entries("Bar", "  "), null],
    ["one name twice, whatever the case", entries("Bar", "bar "), null],
  ])("saves %s", (_case, list, expected) => {
    expect(savedList(list)).toEqual(expected);
  });
});
