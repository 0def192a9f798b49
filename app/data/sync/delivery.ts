import { backendClient, type BackendError } from "../../core/backend";
import { refusalOf, refusalText } from "../../core/i18n/refusals";
import type { SyncQueueEntry } from "../store/records";
import { nowIso } from "../util/env";

/** How long one delivery may take before it counts as a lost answer (and is retried under the same key). */
const DELIVERY_TIMEOUT_MS = 30_000;

export type Outcome =
  | { kind: "delivered"; answer: unknown }
  | { kind: "refused"; message: string }
  | { kind: "failed"; error: BackendError };

const DROPPED_FIELDS = ["sync_status", "order_items", "tables", "items", "categories"];

export function cleanPayload(entry: SyncQueueEntry): Record<string, unknown> {
  const payload: Record<string, unknown> = { ...entry.payload };
  for (const field of DROPPED_FIELDS) delete payload[field];
  if (entry.action === "UPDATE") {
    delete payload.id;
    delete payload.created_at;
  }
  if (entry.table_name === "orders") delete payload.session_id;
  return payload;
}

/**
 * Transport failures, server faults, throttling and an expired session may succeed later; any other
 * client error is the server's final word on this change and would block the queue forever.
 */
function isRetryable(error: BackendError): boolean {
  const status = error.status ?? 0;
  return status === 0 || status === 401 || status === 408 || status === 429 || status >= 500;
}

function send(entry: SyncQueueEntry) {
  const options = { idempotencyKey: entry.id, signal: AbortSignal.timeout(DELIVERY_TIMEOUT_MS) };
  const table = () => backendClient.from(entry.table_name);
  switch (entry.action) {
    case "RPC_CALL":
      return backendClient.rpc(entry.table_name, entry.payload, options);
    case "INSERT":
      return table().insert(cleanPayload(entry), options);
    case "UPDATE":
      return table().update(cleanPayload(entry), options).eq("id", entry.record_id);
    case "DELETE":
      return table().update({ deleted_at: nowIso() }, options).eq("id", entry.record_id);
  }
}

/** Sends one queue entry (its id is the idempotency key) and classifies the answer. */
export async function deliver(entry: SyncQueueEntry): Promise<Outcome> {
  let result;
  try {
    result = await send(entry);
  } catch (err) {
    return { kind: "failed", error: { message: err instanceof Error ? err.message : String(err), status: 0 } };
  }
  if (!result) return { kind: "refused", message: `Unknown queued action ${entry.action}` };
  if (result.error) {
    return isRetryable(result.error) ? { kind: "failed", error: result.error } : { kind: "refused", message: result.error.message };
  }
  const refusal = entry.action === "RPC_CALL" ? refusalOf(result.data) : null;
  if (refusal) return { kind: "refused", message: refusalText(refusal) || "Refused" };
  return { kind: "delivered", answer: result.data };
}
