/** Retries of prints a printer refused: first after 15 s, doubling up to 5 minutes. */
const RETRY_FIRST_MS = 15_000;
const RETRY_CAP_MS = 300_000;

/** The wait before the retry that follows `failedPasses` failed passes in a row (1 for the first). */
export function retryDelayMs(failedPasses: number): number {
  const doublings = Math.max(0, failedPasses - 1);
  return Math.min(RETRY_FIRST_MS * 2 ** Math.min(doublings, 10), RETRY_CAP_MS);
}
