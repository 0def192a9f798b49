const parseOr = (value: unknown, fallback: number): number => {
  if (value === "" || value === null || value === undefined) return fallback;
  const parsed = typeof value === "number" ? value : Number(String(value).trim());
  return Number.isFinite(parsed) ? parsed : fallback;
};

/**
 * The value one step up (+1) or down (-1), as the shortest text that reads back as the same double,
 * or null when it falls outside the inclusive bounds. Bounds may be numbers or numeric text.
 */
export function stepNumber(
  value: unknown,
  step: unknown,
  direction: 1 | -1,
  min?: number | string,
  max?: number | string,
): string | null {
  const current = parseOr(value, 0);
  const stepSize = parseOr(step, 1) || 1;
  const next = current + direction * stepSize;
  const lower = parseOr(min, -Infinity);
  const upper = parseOr(max, Infinity);
  return next >= lower && next <= upper ? String(next) : null;
}
