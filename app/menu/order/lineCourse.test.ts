import { describe, expect, it } from "vitest";
import { defaultCourseId, lineCourseId } from "./lineCourse";

const COURSES = [{ id: "starters", name: "Starters" }, { id: "mains", name: "Mains" }, { id: "desserts", name: "Desserts" }];

describe("a cart line's course", () => {
  it.each([
    ["the item's own over its category's", "starters", "mains", null, "starters"],
    ["the category's when the item names none", null, "mains", null, "mains"],
    ["a blank item course counts as none", "  ", "mains", null, "mains"],
    ["none when neither names one", null, null, null, null],
    ["an item course no longer listed means none, as on the server", "brunch", "mains", null, null],
    ["a category course no longer listed means none", null, "brunch", null, null],
    ["staff's choice over every default", "starters", "mains", "desserts", "desserts"],
    ["staff may give a course to a line of none", null, null, "mains", "mains"],
    ["a choice no longer listed falls back to the default", "starters", "mains", "brunch", "starters"],
  ])("%s", (_case, itemCourse, categoryCourse, chosen, expected) => {
    const fallback = defaultCourseId({ course_id: itemCourse }, { course_id: categoryCourse }, COURSES);
    expect(lineCourseId(chosen, fallback, COURSES)).toBe(expected);
  });

  it("is none in a store without courses, whatever is named", () => {
    expect(lineCourseId("mains", defaultCourseId({ course_id: "mains" }, undefined, []), [])).toBeNull();
  });
});
