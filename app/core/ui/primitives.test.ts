import { describe, expect, it } from "vitest";
import { clampToWindow } from "./dialogPosition";
import { stepNumber } from "./numberStep";
import { typeAheadMatch } from "./typeAhead";

describe("select type-ahead", () => {
  const fruit = [{ label: "Apple" }, { label: "Avocado" }, { label: "Banana" }];

  it("a repeated first letter moves past the highlight; an unmatched pair falls back to its last letter", () => {
    const first = typeAheadMatch(fruit, 0, "a");
    expect(first).toEqual({ index: 1, buffer: "a" });
    expect(typeAheadMatch(fruit, first.index, "ab")).toEqual({ index: 2, buffer: "b" });
  });

  it.each([
    ["no highlight starts at the first option", -1, "a", 0],
    ["a longer buffer matches from the highlight itself", 1, "av", 1],
    ["the search wraps round the list", 2, "a", 0],
    ["nothing matching leaves no highlight", 0, "z", -1],
  ])("%s", (_label, highlighted, buffer, index) => {
    expect(typeAheadMatch(fruit, highlighted, buffer).index).toBe(index);
  });

  it("skips disabled options", () => {
    expect(typeAheadMatch([{ label: "Apple" }, { label: "Avocado", disabled: true }, { label: "Apricot" }], 0, "a").index).toBe(2);
  });
});

describe("number stepping", () => {
  it.each([
    ["float step", "1.2", "0.01", 1, undefined, undefined, "1.21"],
    ["empty value counts as 0", "", undefined, 1, undefined, undefined, "1"],
    ["unparsable step counts as 1", "4", "abc", -1, undefined, undefined, "3"],
    ["zero step counts as 1", 4, 0, 1, undefined, undefined, "5"],
    ["down below a numeric min does nothing", 0, 1, -1, 0, undefined, null],
    ["down below a textual min does nothing", 1, 1, -1, "1", undefined, null],
    ["up to exactly max is allowed", 9, 1, 1, undefined, "10", "10"],
    ["up past max does nothing", 10, 1, 1, undefined, 10, null],
  ])("%s", (_label, value, step, direction, min, max, expected) => {
    expect(stepNumber(value, step, direction as 1 | -1, min, max)).toBe(expected);
  });
});

describe("dialog clamping", () => {
  const win = { width: 1200, height: 800 };
  const size = { width: 400, height: 300 };

  it.each([
    ["inside stays", { x: 100, y: 100 }, { x: 100, y: 100 }],
    ["off the left and top snaps to 0", { x: -50, y: -20 }, { x: 0, y: 0 }],
    ["off the right and bottom snaps back inside", { x: 1100, y: 700 }, { x: 800, y: 500 }],
  ])("%s", (_label, pos, expected) => {
    expect(clampToWindow(pos, size, win)).toEqual(expected);
  });

  it("a dialog larger than the window keeps its top-left corner visible", () => {
    expect(clampToWindow({ x: 30, y: 30 }, { width: 1500, height: 900 }, win)).toEqual({ x: 0, y: 0 });
  });
});
