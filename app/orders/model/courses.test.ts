import { describe, expect, it } from "vitest";
import { roundState, type CourseLine } from "./courses";

const line = (preparation_status: string, course_held = false): CourseLine => ({ preparation_status, course_held });

describe("a round's state at the pass", () => {
  it.each<[string, CourseLine[], string | null]>([
    ["still in the kitchen", [line("PENDING"), line("READY")], null],
    ["being prepared", [line("PREPARING")], null],
    ["all bumped: ready", [line("READY"), line("READY")], "ready"],
    ["part served, part waiting at the pass: ready", [line("SERVED"), line("READY")], "ready"],
    ["all served", [line("SERVED"), line("SERVED")], "served"],
    ["a cancelled line does not count", [line("SERVED"), line("CANCELLED")], "served"],
    ["only held lines: held", [line("PENDING", true), line("PENDING", true)], "held"],
    ["served with a later course still held: served", [line("SERVED"), line("PENDING", true)], "served"],
    ["a held line that was cancelled is no longer held", [line("CANCELLED", true)], null],
    ["no lines", [], null],
  ])("%s", (_case, lines, expected) => {
    expect(roundState(lines)).toBe(expected);
  });
});
