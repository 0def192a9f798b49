import { standingAlerts } from "../live/alerts";
import { backendClient } from "../../core/backend";
import { refusalOfAnswer } from "../../core/i18n/refusals";
import { collator } from "../../core/i18n/intlFormats";
import { getDb } from "../store/db";
import type { Order, PosTable, ServiceRequest } from "../store/records";
import { applyRemoteRow } from "../sync";
import { nowIso } from "../util/env";

export interface TableView extends PosTable {
  detailedStatus: string;
  session?: { started_at: string };
}

// A session's start never changes, so each is asked of the backend once: a live redraw of the floor
// then waits on no round trip for the sessions it already knows.
const knownStarts = new Map<string, string>();

async function sessionStarts(sessionIds: string[]): Promise<ReadonlyMap<string, string>> {
  const missing = sessionIds.filter((id) => !knownStarts.has(id));
  if (missing.length > 0) {
    const { data } = await backendClient.from("table_sessions").select("id, started_at").in("id", missing);
    for (const s of (data as { id: string; started_at: string }[] | null) ?? []) knownStarts.set(s.id, s.started_at);
  }
  return knownStarts;
}

/** Table numbers as people count them: 2 before 10, "B2" before "B10". */
export const compareTableNumbers = (a: unknown, b: unknown): number =>
  collator(undefined, { numeric: true, sensitivity: "base" }).compare(String(a ?? ""), String(b ?? ""));
const byTableNumber = (a: PosTable, b: PosTable) => compareTableNumbers(a.table_number, b.table_number);

export async function getTables(merchantId: string | null | undefined, includeInactive = false): Promise<TableView[]> {
  if (!merchantId) return [];
  const local = await getDb().posTables.where("merchant_id").equals(merchantId).toArray();
  return withSessions(local.filter((t) => includeInactive || t.is_active !== false).sort(byTableNumber));
}

/** The merchant's tables of these ids, inactive ones included; an id not found locally is left out. */
export async function getTablesById(merchantId: string, ids: readonly string[]): Promise<TableView[]> {
  const local = await getDb().posTables.bulkGet([...ids]);
  return withSessions(local.filter((t): t is PosTable => t?.merchant_id === merchantId));
}

/** `tables` with the rows of `ids` replaced by `fresh`, in table-number order; an id not in `fresh` is gone. */
export function withRows(tables: readonly TableView[], fresh: readonly TableView[], ids: ReadonlySet<string>): TableView[] {
  return [...tables.filter((t) => !ids.has(t.id)), ...fresh].sort(byTableNumber);
}

async function withSessions(tables: PosTable[]): Promise<TableView[]> {
  const sessionIds = [...new Set(tables.map((t) => t.current_session_id).filter((id): id is string => !!id))];
  if (sessionIds.length === 0) return tables as TableView[];
  const started = await sessionStarts(sessionIds);
  return tables.map((t) => {
    const at = t.current_session_id ? started.get(t.current_session_id) : undefined;
    return { ...t, detailedStatus: t.status || "AVAILABLE", ...(at ? { session: { started_at: at } } : {}) };
  });
}

export async function getTableByToken(token: string): Promise<PosTable | null> {
  const { data, error } = await backendClient.from("tables").select("*").eq("qr_code_token", token).maybeSingle();
  return error ? null : (data as PosTable | null);
}

export async function getTableById(id: string): Promise<PosTable | null> {
  const { data, error } = await backendClient.from("tables").select("*").eq("id", id).maybeSingle();
  return error ? null : (data as PosTable | null);
}

export const createTable = (fields: Partial<PosTable>) => backendClient.from("tables").insert(fields).select().single();

export const updateTable = (id: string, fields: Partial<PosTable>) =>
  backendClient.from("tables").update(fields).eq("id", id).select().single();

function tableUpdate(tableId: string, merchantId: string | null | undefined, fields: Partial<PosTable>) {
  let query = backendClient.from("tables").update(fields).eq("id", tableId);
  if (merchantId) query = query.eq("merchant_id", merchantId);
  return query.select().single();
}

export const reserveTable = (tableId: string, merchantId?: string | null, userId?: string | null) =>
  tableUpdate(tableId, merchantId, { status: "RESERVED", locked_at: nowIso(), locked_by: userId ?? null });

export const unreserveTable = (tableId: string, merchantId?: string | null) =>
  tableUpdate(tableId, merchantId, { status: "AVAILABLE", locked_at: null, locked_by: null });

/** A refusal of a table procedure (`success: false`) is a failure with its message, never a success. */
async function tableProcedure(name: string, args: Record<string, string>, refused: string) {
  const { data, error } = await backendClient.rpc(name, args);
  if (error) return { data: null, error };
  if ((data as { success?: boolean } | null)?.success === false) return { data: null, error: { message: refusalOfAnswer(data) || refused } };
  return { data, error: null };
}

export const resetTable = (tableId: string) =>
  tableProcedure("reset_table_full", { p_table_id: tableId }, "Table reset refused");

/** The party's session and orders go to a free table; the backend refuses a table that is not free. */
export const moveTable = (fromTableId: string, toTableId: string) =>
  tableProcedure("move_table_order", { p_from_table_id: fromTableId, p_to_table_id: toTableId }, "Table move refused");

/** The other table's open orders join this table's bill and the other table is freed. */
export const mergeTables = (tableId: string, otherTableId: string) =>
  tableProcedure("merge_table_orders", { p_table_id: tableId, p_other_table_id: otherTableId }, "Table merge refused");

/** The newest order of a table session, with its lines; none without a session. */
export async function getSessionOrder(sessionId: string | null | undefined) {
  if (!sessionId) return { data: null, error: null };
  const { data, error } = await backendClient
    .from("orders").select("*, order_items(*)").eq("session_id", sessionId)
    .order("created_at", { ascending: false }).limit(1).maybeSingle();
  return { data: (data as Order | null) ?? null, error };
}

export async function updateServiceRequestStatus(
  requestId: string | null | undefined, status: string, merchantId?: string | null, userId?: string | null,
) {
  if (!requestId) return { data: null, error: "Missing requestId" };
  const now = nowIso();
  const fields: Record<string, unknown> = { status };
  if (status === "ACKNOWLEDGED" && userId) Object.assign(fields, { acknowledged_by: userId, acknowledged_at: now });
  if (status === "COMPLETED") fields.completed_at = now;
  let query = backendClient.from("service_requests").update(fields).eq("id", requestId);
  if (merchantId) query = query.eq("merchant_id", merchantId);
  const result = await query.select("*, tables(table_number)").single();
  if (!result.error && result.data) {
    standingAlerts.acknowledge(requestId);
    const { tables, ...row } = result.data as ServiceRequest & { tables?: { table_number?: string } | null };
    await applyRemoteRow("serviceRequests", { ...row, table_number: row.table_number ?? tables?.table_number ?? null }).catch(() => undefined);
  }
  return result;
}
