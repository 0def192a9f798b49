/** What the course rules read of a line. */
export interface CourseLine {
  course_id?: string | null;
  course_name?: string | null;
  course_rank?: number | null;
  course_held?: boolean | null;
  preparation_status?: string | null;
}

export interface HeldCourse {
  id: string;
  name: string;
}

const cancelled = (line: CourseLine) => String(line.preparation_status ?? "").toUpperCase() === "CANCELLED";

/** Whether a line waits for staff to fire its course. */
export const isHeld = (line: CourseLine): boolean => line.course_held === true && !cancelled(line);

/** The courses an order still holds, in serving order: each one staff can fire. */
export function heldCourses(lines: readonly CourseLine[]): HeldCourse[] {
  const found = new Map<string, HeldCourse & { rank: number }>();
  for (const line of lines) {
    if (!isHeld(line) || !line.course_id || found.has(line.course_id)) continue;
    found.set(line.course_id, { id: line.course_id, name: line.course_name || line.course_id, rank: Number(line.course_rank) || 0 });
  }
  return [...found.values()].sort((a, b) => a.rank - b.rank).map(({ id, name }) => ({ id, name }));
}

/** Where a round stands at the pass: all held, bumped and waiting to be served, or all served. */
export type RoundState = "held" | "ready" | "served";

const status = (line: CourseLine) => String(line.preparation_status ?? "").toUpperCase();

/**
 * A round's state as the kitchen display counts it: its held lines wait for their course, the rest
 * are made. While any made line is still in the kitchen (or the order was never sent) it has none.
 */
export function roundState(lines: readonly CourseLine[]): RoundState | null {
  const live = lines.filter((line) => !cancelled(line));
  const made = live.filter((line) => !isHeld(line));
  if (live.length === 0) return null;
  if (made.length === 0) return "held";
  if (made.every((line) => status(line) === "SERVED")) return "served";
  if (made.every((line) => ["READY", "SERVED"].includes(status(line)))) return "ready";
  return null;
}
