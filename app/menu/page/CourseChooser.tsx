import { cx, useI18n } from "../../core";
import type { Station } from "../../data";

/**
 * The course a cart line goes with, one tap per course. The line's default is preselected; choosing
 * it again sends the line as its default, so a later menu change still decides for it.
 */
export function CourseChooser({ courses, value, fallback, onChange }: {
  courses: readonly Station[];
  value: string | null;
  fallback: string | null;
  onChange: (courseId: string | null) => void;
}) {
  const { t } = useI18n();
  if (courses.length === 0) return null;
  const options = [...(fallback ? [] : [{ id: "", name: t("courses.none") }]), ...courses];
  const current = value ?? "";
  return (
    <div role="radiogroup" aria-label={t("courses.label")} data-course-chooser className="mt-1.5 flex flex-wrap gap-1">
      {options.map((course) => {
        const chosen = course.id === current;
        return (
          <button key={course.id || "none"} type="button" role="radio" aria-checked={chosen} data-course={course.id}
            onClick={() => onChange(course.id === (fallback ?? "") ? null : course.id || null)}
            className={cx(
              "max-w-full truncate rounded-full border px-2.5 py-0.5 text-xs font-semibold transition-colors",
              chosen
                ? "border-orange-500 bg-orange-500 text-white dark:border-orange-400 dark:bg-orange-500"
                : "border-slate-200 text-slate-600 hover:bg-slate-100 dark:border-slate-700 dark:text-slate-300 dark:hover:bg-slate-800",
            )}>
            {course.name}
          </button>
        );
      })}
    </div>
  );
}
