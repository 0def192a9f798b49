import { useState } from "react";
import { Flame } from "lucide-react";
import { cx, toastStore, useI18n } from "../../core";
import { api, invalidate } from "../../data";
import { printOwedKitchenOrder } from "../../printing";
import type { HeldCourse } from "../model";

/**
 * Fires a held course: the backend moves its lines into a round of their own, and that round is then
 * owed to the kitchen and printed like any new round.
 */
async function fire(orderId: string, merchantId: string, course: HeldCourse, t: (key: string) => string): Promise<void> {
  const { error } = await api.fireCourse(orderId, course.id);
  if (error) return void toastStore.show(t("courses.fire_failed").replace("{message}", error), "error");
  invalidate("orders");
  const printed = await printOwedKitchenOrder(orderId, merchantId);
  if (printed.success) toastStore.show(t("courses.fired").replace("{name}", course.name), "success");
  else toastStore.show(t("courses.fired_not_printed").replace("{name}", course.name), "warning");
}

/** One "Fire …" button per course the order still holds, in serving order. */
export function FireCourseButtons({ orderId, merchantId, courses, className }: {
  orderId: string;
  merchantId: string | null | undefined;
  courses: readonly HeldCourse[];
  className?: string;
}) {
  const { t } = useI18n();
  const [busy, setBusy] = useState(false);
  if (courses.length === 0 || !merchantId) return null;
  const run = async (course: HeldCourse) => {
    setBusy(true);
    try {
      await fire(orderId, merchantId, course, t);
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className={cx("flex flex-wrap gap-2", className)} data-fire-courses>
      {courses.map((course) => (
        <button key={course.id} type="button" disabled={busy} data-fire-course={course.id} onClick={() => void run(course)}
          className="inline-flex h-10 items-center gap-2 rounded-xl bg-orange-500 px-4 text-sm font-bold text-white hover:bg-orange-600 disabled:opacity-60">
          <Flame className="size-4 shrink-0" />
          {t("courses.fire").replace("{name}", course.name)}
        </button>
      ))}
    </div>
  );
}

/** Marks a line of a course still held. */
export function HeldBadge({ course }: { course?: string | null }) {
  const { t } = useI18n();
  return (
    <span data-held className="mt-0.5 inline-block rounded-md bg-orange-100 px-1.5 py-0.5 text-xs font-bold text-orange-700 dark:bg-orange-500/15 dark:text-orange-300">
      {t("courses.held").replace("{name}", course ?? "")}
    </span>
  );
}
