import { backendClient } from "../../core/backend";
import { getDb } from "../store/db";
import type { OwedPrint, PrintFailure } from "../store/records";
import { owedPrintWrite, type LocalWrite } from "../sync";

/** Two local writes committed as one. */
export function bothWrites(first: LocalWrite, second: LocalWrite | null): LocalWrite {
  if (!second) return first;
  return { tables: [...first.tables, ...second.tables], write: async () => (await first.write(), second.write()) };
}

/**
 * Records that the kitchen is owed the order's new rounds, durably, before the print starts (for
 * actions whose order is created on the server, such as a staff order).
 */
export async function oweKitchenPrint(orderId: string | null | undefined, merchantId: string | null | undefined) {
  if (!orderId || !merchantId) return { data: null, error: "Missing orderId or merchantId" };
  const db = getDb();
  const owed = owedPrintWrite(orderId, merchantId);
  await db.transaction("rw", owed.tables, owed.write);
  return { data: await db.owedPrints.get(orderId), error: null };
}

/** The store's owed kitchen prints, oldest first. */
export async function getOwedPrints(merchantId: string | null | undefined): Promise<OwedPrint[]> {
  if (!merchantId) return [];
  return getDb().owedPrints.where("[merchant_id+created_at]").between([merchantId, 0], [merchantId, Infinity]).toArray();
}

export async function getOwedPrint(orderId: string): Promise<OwedPrint | undefined> {
  return getDb().owedPrints.get(orderId);
}

/** Remembers that one printer has had one round of an owed print. */
export async function markOwedPrintSent(orderId: string, key: string): Promise<void> {
  const db = getDb();
  await db.transaction("rw", db.owedPrints, async () => {
    const owed = await db.owedPrints.get(orderId);
    if (owed && !owed.sent.includes(key)) await db.owedPrints.update(orderId, { sent: [...owed.sent, key] });
  });
}

export async function rememberOwedRounds(orderId: string, rounds: number[]): Promise<void> {
  await getDb().owedPrints.update(orderId, { rounds });
}

/** Records a run's failures (the print queue shows them) and counts the attempt. */
export async function recordPrintFailures(orderId: string, failures: PrintFailure[]): Promise<void> {
  const db = getDb();
  await db.transaction("rw", db.owedPrints, async () => {
    const owed = await db.owedPrints.get(orderId);
    if (owed) await db.owedPrints.update(orderId, { failures, attempts: (owed.attempts ?? 0) + 1 });
  });
}

/** Sends the tickets owed to one printer to another printer of the same station from now on. */
export async function redirectOwedPrint(orderId: string, fromPrinterId: string, toPrinterId: string): Promise<void> {
  const db = getDb();
  await db.transaction("rw", db.owedPrints, async () => {
    const owed = await db.owedPrints.get(orderId);
    if (owed) await db.owedPrints.update(orderId, { redirects: { ...owed.redirects, [fromPrinterId]: toPrinterId } });
  });
}

export async function clearOwedPrint(orderId: string): Promise<void> {
  await getDb().owedPrints.delete(orderId);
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
