// Whether a figure sampled through a run keeps growing: the least-squares line through its samples,
// projected over a working day.

export const DAY_HOURS = 12;

/**
 * The least-squares line through [hours, value] points (NaN values left out): slope per hour, its
 * standard error (0 with too few points to tell), intercept and the values' mean.
 */
export function fitLine(points) {
  const known = points.filter(([, y]) => Number.isFinite(y));
  const n = known.length;
  const meanX = known.reduce((s, [x]) => s + x, 0) / n;
  const meanY = known.reduce((s, [, y]) => s + y, 0) / n;
  let sxx = 0;
  let sxy = 0;
  for (const [x, y] of known) {
    sxx += (x - meanX) ** 2;
    sxy += (x - meanX) * (y - meanY);
  }
  const slope = sxx > 0 ? sxy / sxx : 0;
  const intercept = meanY - slope * meanX;
  const residuals = known.reduce((s, [x, y]) => s + (y - intercept - slope * x) ** 2, 0);
  const stderr = n > 2 && sxx > 0 ? Math.sqrt(residuals / (n - 2) / sxx) : 0;
  return { slope, stderr, intercept, mean: meanY };
}

/**
 * A figure grows when its slope would add its own mean again within a day (it would double by closing
 * time) and stands clear of the samples' noise (at least twice its standard error).
 */
export function grows({ slope, stderr, mean }) {
  return slope * DAY_HOURS > Math.abs(mean) && slope > 2 * stderr;
}
