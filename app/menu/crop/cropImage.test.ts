import { describe, expect, it } from "vitest";
import { fitSteps, initialSelection, naturalRect, SMALL_SIDE } from "./cropImage";

describe("crop output size", () => {
  it("takes a 4000 × 3000 picture to 900 × 900 in two halvings, and its small copy to 300", () => {
    const shown = { width: 800, height: 600 };
    const square = naturalRect(initialSelection(shown.width, shown.height), shown, { width: 4000, height: 3000 });
    expect(square).toEqual({ x: 500, y: 0, width: 3000, height: 3000 });
    const steps = fitSteps(square);
    expect(steps).toEqual([{ width: 1500, height: 1500 }, { width: 900, height: 900 }]);
    expect(fitSteps(steps.at(-1)!, SMALL_SIDE).at(-1)).toEqual({ width: 300, height: 300 });
  });

  it("never enlarges a small picture", () => {
    const square = naturalRect(initialSelection(600, 800), { width: 600, height: 800 }, { width: 600, height: 800 });
    expect(square.width).toBe(540);
    expect(fitSteps(square)).toEqual([]);
  });

  it("starts a very wide picture with a full-height square in the middle", () => {
    expect(initialSelection(3000, 500)).toEqual({ x: 1250, y: 0, width: 500, height: 500 });
  });
});
