/**
 * Staff orders and rounds this console placed itself. Their live events tell the staff who placed
 * them nothing new, so they raise no alert here (other consoles still hear them).
 */
const KEEP_MS = 10 * 60_000;
const inFlight = new Map<string, number>();
const placed = new Map<string, number>();

const roundKey = (orderId: string, round: number) => `${orderId}:${round}`;

function notePlaced(answer: unknown): void {
  const { order_id: orderId, submission_round: round } = (answer ?? {}) as { order_id?: unknown; submission_round?: unknown };
  if (typeof orderId !== "string" || typeof round !== "number") return;
  const now = Date.now();
  for (const [key, at] of placed) if (now - at > KEEP_MS) placed.delete(key);
  placed.set(roundKey(orderId, round), now);
}

/**
 * Runs the call that places a staff order for a table. Its live event may come before its answer, so
 * the table counts as being served here while the call is in flight.
 */
export async function placingOrder<T>(tableId: unknown, work: () => Promise<T>, answerOf: (result: T) => unknown): Promise<T> {
  if (typeof tableId !== "string") return work();
  inFlight.set(tableId, (inFlight.get(tableId) ?? 0) + 1);
  try {
    const result = await work();
    notePlaced(answerOf(result));
    return result;
  } finally {
    const left = (inFlight.get(tableId) ?? 1) - 1;
    if (left > 0) inFlight.set(tableId, left);
    else inFlight.delete(tableId);
  }
}

export function wasPlacedHere(order: { id: string; table_id?: unknown }, round: number): boolean {
  return (typeof order.table_id === "string" && inFlight.has(order.table_id)) || placed.has(roundKey(order.id, round));
}
