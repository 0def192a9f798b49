import { backendClient } from "../../core/backend";
import { kitchenPrintId } from "../owed/entries";
import { kitchenPrintOwed } from "../owed/writes";
import { getDb } from "../store/db";
import type { KitchenPrintPayload, OwedKitchenPrint, PrintFailure } from "../store/records";
import { clearOwedWork, getOwedWork, updateOwed } from "./owedWork";

/**
 * Records that the kitchen is owed the order's new rounds, durably, before the print starts (for
 * actions whose order is created on the server, such as a staff order).
 */
export async function oweKitchenPrint(orderId: string | null | undefined, merchantId: string | null | undefined) {
  if (!orderId || !merchantId) return { data: null, error: "Missing orderId or merchantId" };
  const db = getDb();
  const owed = kitchenPrintOwed(orderId, merchantId);
  await db.transaction("rw", owed.tables, owed.write);
  return { data: await db.owedWork.get(kitchenPrintId(orderId)), error: null };
}

/** The store's owed kitchen prints, oldest first. */
export async function getOwedPrints(merchantId: string | null | undefined): Promise<OwedKitchenPrint[]> {
  return (await getOwedWork(merchantId, ["kitchen-print"])) as OwedKitchenPrint[];
}

/** The bookkeeping of an order's owed print, as the kitchen run keeps it. */
export async function getOwedPrint(orderId: string): Promise<KitchenPrintPayload | undefined> {
  const entry = (await getDb().owedWork.get(kitchenPrintId(orderId))) as OwedKitchenPrint | undefined;
  return entry?.payload;
}

function updatePrint(orderId: string, change: (entry: OwedKitchenPrint) => Partial<OwedKitchenPrint> | null): Promise<void> {
  return updateOwed<OwedKitchenPrint>(kitchenPrintId(orderId), change);
}

const withPayload = (entry: OwedKitchenPrint, fields: Partial<KitchenPrintPayload>) => ({ payload: { ...entry.payload, ...fields } });

/** Remembers that one printer has had one round of an owed print. */
export async function markOwedPrintSent(orderId: string, key: string): Promise<void> {
  await updatePrint(orderId, (owed) => (owed.payload.sent.includes(key) ? null : withPayload(owed, { sent: [...owed.payload.sent, key] })));
}

export async function rememberOwedRounds(orderId: string, rounds: number[]): Promise<void> {
  await updatePrint(orderId, (owed) => withPayload(owed, { rounds }));
}

/** Records a run's failures (the owed work page shows them) and counts the attempt. */
export async function recordPrintFailures(orderId: string, failures: PrintFailure[]): Promise<void> {
  await updatePrint(orderId, (owed) => ({
    ...withPayload(owed, { failures }), state: "failed", attempts: owed.attempts + 1, last_error: failures[0] ?? null,
  }));
}

/** Sends the tickets owed to one printer to another printer of the same station from now on. */
export async function redirectOwedPrint(orderId: string, fromPrinterId: string, toPrinterId: string): Promise<void> {
  await updatePrint(orderId, (owed) => withPayload(owed, { redirects: { ...owed.payload.redirects, [fromPrinterId]: toPrinterId } }));
}

export async function clearOwedPrint(orderId: string): Promise<void> {
  await clearOwedWork(kitchenPrintId(orderId));
}

/** A claim left unanswered this long is treated as unreachable: the kitchen is waiting. */
const CLAIM_TIMEOUT_MS = 5_000;

export type RoundClaim = "won" | "lost" | "undecided";

/**
 * Asks the server to record `round` as printed unless it already is, on behalf of `claimId`. Only a
 * plain "another console has it" drops a print: an unreachable or refusing backend leaves it to this
 * console, since a lost ticket costs more than a duplicate.
 */
export async function claimPrintedRound(orderId: string, round: number, claimId: string): Promise<RoundClaim> {
  const args = { p_order_id: orderId, p_round: round, p_claim_id: claimId };
  const { data, error } = await backendClient.rpc("claim_printed_round", args, { signal: AbortSignal.timeout(CLAIM_TIMEOUT_MS) });
  const answer = data as { success?: boolean; won?: boolean } | null;
  if (error || !answer?.success) {
    console.warn("[Print] printed round claim undecided:", error?.message ?? answer);
    return "undecided";
  }
  return answer.won ? "won" : "lost";
}
