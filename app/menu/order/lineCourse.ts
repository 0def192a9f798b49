import type { Category, Item, Station } from "../../data";

type Named = readonly Station[];
const listed = (courses: Named, id: string | null | undefined): string | null =>
  id && courses.some((c) => c.id === id) ? id : null;
const named = (id: string | null | undefined): string | null => (id ? id.trim() || null : null);

/**
 * The course a line of `item` takes unless staff choose another: the item's own, else its category's.
 * As on the backend, the first one named decides, and one no longer in the store's list means none.
 */
export function defaultCourseId(item: Pick<Item, "course_id"> | undefined, category: Pick<Category, "course_id"> | undefined, courses: Named): string | null {
  return listed(courses, named(item?.course_id) ?? named(category?.course_id));
}

/** The course a cart line goes with: staff's choice while the store still lists it, else the default. */
export function lineCourseId(chosen: string | null | undefined, fallback: string | null, courses: Named): string | null {
  return listed(courses, named(chosen)) ?? fallback;
}
