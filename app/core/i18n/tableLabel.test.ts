import { describe, expect, it } from "vitest";
import { tableLabel } from "./tableLabel";

describe("table labels", () => {
  it.each([
    ["Table {number}", "12", "Table 12"],
    ["Table {number}", "Table 5", "Table 5"],
    ["Table {number}", " table 7 ", "table 7"],
    ["{number} 号桌", "3", "3 号桌"],
    ["{number} 号桌", "8号桌", "8号桌"],
    ["Table {number} needs {type}", "table 4", "table 4 needs {type}"],
    ["Table {number} • {local}", "12", "Table 12 • {local}"],
  ])("%s with %s", (template, number, expected) => {
    expect(tableLabel(template, number)).toBe(expected);
  });
});
