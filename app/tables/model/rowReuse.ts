/** Whether two rows hold the same values, one level into nested plain objects (a session's start). */
export function sameRow(a: object, b: object): boolean {
  const left = a as Record<string, unknown>;
  const right = b as Record<string, unknown>;
  const keys = Object.keys(left);
  if (keys.length !== Object.keys(right).length) return false;
  return keys.every((key) => {
    const x = left[key];
    const y = right[key];
    if (x === y) return key in right;
    return isPlainObject(x) && isPlainObject(y) && sameRow(x, y);
  });
}

const isPlainObject = (v: unknown): v is object => typeof v === "object" && v !== null && !Array.isArray(v);

/**
 * `next` with each row replaced by the earlier row of the same id when none of its values changed:
 * a reload reads every row anew, and views memoised on the row then redraw only the rows that changed.
 */
export function reuseUnchanged<T extends { id: string }>(previous: ReadonlyMap<string, T>, next: readonly T[]): { rows: T[]; byId: Map<string, T> } {
  const byId = new Map<string, T>();
  const rows = next.map((row) => {
    const earlier = previous.get(row.id);
    const kept = earlier && (earlier === row || sameRow(earlier, row)) ? earlier : row;
    byId.set(row.id, kept);
    return kept;
  });
  return { rows, byId };
}
