const MINUTE = 60_000;

/** Running time of a session: "0m" for a start in the future, "{m}m" under an hour, else "{h}h {m}m". */
export function sessionDuration(startedAt: string, now = Date.now()): string {
  const minutes = Math.floor(Math.max(0, now - Date.parse(startedAt)) / MINUTE);
  if (!Number.isFinite(minutes)) return "";
  return minutes < 60 ? `${minutes}m` : `${Math.floor(minutes / 60)}h ${minutes % 60}m`;
}
