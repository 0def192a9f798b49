import type { Transaction } from "dexie";
import type { OwedWork, PrintFailure } from "../store/records";
import { followUpEntries, kitchenPrintEntry, paymentEntry, receiptPayload } from "./entries";

/** Rows of the three tables owed work was kept in before it had one (store versions 7 to 9). */
interface LegacyOwedPrint {
  order_id: string;
  merchant_id: string;
  created_at: number;
  claim_id: string;
  sent: string[];
  rounds?: number[];
  failures?: PrintFailure[];
  attempts?: number;
  redirects?: Record<string, string>;
}

interface LegacyFailedReceipt {
  id: string;
  merchant_id: string;
  order_id: string;
  created_at: number;
  printer_id: string;
  order: unknown;
  layout: unknown;
  failure: PrintFailure;
  attempts: number;
}

interface LegacyOwedPayment {
  id: string;
  merchant_id: string;
  order_id: string;
  created_at: number;
  state: "SENT" | "RECORDED";
  method: string;
  args: Record<string, unknown>;
  receipt: { order: unknown; layout: unknown } | null;
  drawer: boolean;
}

function fromOwedPrint(row: LegacyOwedPrint): OwedWork {
  const entry = kitchenPrintEntry(row.order_id, row.merchant_id, row.created_at, row.claim_id);
  const failed = (row.failures?.length ?? 0) > 0;
  return {
    ...entry,
    attempts: row.attempts ?? 0,
    state: failed ? "failed" : "owed",
    last_error: failed ? row.failures![0]! : null,
    payload: { claim_id: row.claim_id, sent: row.sent, rounds: row.rounds, failures: row.failures, redirects: row.redirects },
  } as OwedWork;
}

function fromFailedReceipt(row: LegacyFailedReceipt): OwedWork {
  return {
    id: row.id, kind: "receipt", merchant_id: row.merchant_id, order_id: row.order_id, created_at: row.created_at,
    attempts: row.attempts, last_error: row.failure, state: "failed", payload: receiptPayload(row, row.printer_id),
  };
}

/** A payment still awaiting its answer stays owed as such; a recorded one owes its drawer and receipt. */
function fromOwedPayment(row: LegacyOwedPayment): OwedWork[] {
  const followUps = { receipt: row.receipt, drawer: row.drawer, table: null };
  if (row.state === "RECORDED") return followUpEntries(row, followUps, false);
  return [paymentEntry(row.id, { merchant_id: row.merchant_id, order_id: row.order_id, created_at: row.created_at }, { method: row.method, args: row.args, follow_ups: followUps })];
}

/** The upgrade step that moves every owed entry of the old tables into the one table of owed work. */
export async function moveLegacyOwedWork(tx: Transaction): Promise<void> {
  const entries = [
    ...((await tx.table("owedPrints").toArray()) as LegacyOwedPrint[]).map(fromOwedPrint),
    ...((await tx.table("failedReceipts").toArray()) as LegacyFailedReceipt[]).map(fromFailedReceipt),
    ...((await tx.table("owedPayments").toArray()) as LegacyOwedPayment[]).flatMap(fromOwedPayment),
  ];
  await tx.table("owedWork").bulkPut(entries);
}
