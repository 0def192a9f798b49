import { backendClient } from "../../core/backend";
import { followUpId } from "../owed/entries";
import type { OwedTableReset } from "../store/records";
import { clearOwedWork, getOwedEntry, recordOwedFailure, releaseOwedWork } from "./owedWork";
import { resetTable } from "./tables";

/** The drawer of a payment taken here opened (or was tried): a resume must not open it again. */
export async function markOwedDrawerOpened(paymentId: string): Promise<void> {
  await clearOwedWork(followUpId(paymentId, "drawer"));
}

/** A payment's receipts went out; one a printer refused is owed to that printer by now. */
export async function markOwedReceiptsPrinted(paymentId: string): Promise<void> {
  await clearOwedWork(followUpId(paymentId, "receipt"));
  releaseOwedWork(paymentId);
}

const UNREACHABLE = { message: "Backend unreachable", code: "NETWORK_ERROR" };

/** No answer, or the backend failing rather than refusing: worth another try. */
const isTransient = (error: { code?: string; status?: number }) => error.code === "NETWORK_ERROR" || (error.status ?? 0) >= 500;

/** Whether the visit the paid order ended is still open at its table; null when the backend cannot say. */
async function visitStillOpen(reset: OwedTableReset, resumed: boolean): Promise<boolean | null> {
  const { table_id: tableId, session_id: sessionId } = reset.payload;
  // Without the visit's id only the live run right after the payment may free the table.
  if (!sessionId) return !resumed;
  const { data, error } = await backendClient.from("tables").select("current_session_id").eq("id", tableId).maybeSingle();
  if (error) return null;
  return (data as { current_session_id?: string | null } | null)?.current_session_id === sessionId;
}

/**
 * Frees the table of a paid order. A reset resumed later leaves a table whose visit already ended
 * alone, since another party may sit there by then; an unreachable backend keeps it owed.
 */
export async function runOwedTableReset(reset: OwedTableReset, resumed: boolean): Promise<{ done: boolean; error?: string }> {
  const open = await visitStillOpen(reset, resumed);
  const { error } = open ? await resetTable(reset.payload.table_id) : { error: open === null ? UNREACHABLE : null };
  if (error && isTransient(error)) {
    await recordOwedFailure(reset.id, { error: error.message, at: Date.now() });
    return { done: false, error: error.message };
  }
  if (error) console.error("[Owed] table reset refused:", error.message);
  await clearOwedWork(reset.id);
  return { done: true };
}

/** The live table reset right after a payment, through the entry the payment owes. */
export async function resetPaidTable(paymentId: string): Promise<{ done: boolean; error?: string }> {
  const reset = (await getOwedEntry(followUpId(paymentId, "table-reset"))) as OwedTableReset | undefined;
  return reset ? runOwedTableReset(reset, false) : { done: true };
}
