import { standingAlerts } from "../live/alerts";
import Dexie from "dexie";
import { backendClient } from "../../core/backend";
import { refusalOfAnswer } from "../../core/i18n/refusals";
import { getDb } from "../store/db";
import type { Order, OwedPayment, TableResetPayload } from "../store/records";
import { applyRemoteOrder, placingOrder, queueRpcCall, type LocalWrite } from "../sync";
import { followUpEntries, paymentEntry } from "../owed/entries";
import { bothWrites, kitchenPrintOwed } from "../owed/writes";
import { holdOwedWork, releaseOwedWork } from "./owedWork";
import { isOnline, nowIso } from "../util/env";
import { newUuid } from "../util/ids";
import { fromCents, toCents } from "../../../shared/money";

export interface OrdersQuery {
  status?: string | string[];
  tableId?: string;
  table_id?: string;
  limit?: number;
  offset?: number;
}

const missing = (error: string) => ({ data: null, error });

/** A page of the merchant's local orders, newest first. */
export async function getOrders(merchantId: string | null | undefined, options: OrdersQuery = {}) {
  if (!merchantId) return { data: [] as Order[], error: null };
  const { limit = 30, offset = 0 } = options;
  const statuses = options.status === undefined ? null : ([] as string[]).concat(options.status);
  const tableId = options.tableId ?? options.table_id;
  try {
    const matches = (o: Order) => (!statuses || statuses.includes(o.status)) && (!tableId || o.table_id === tableId);
    const rows = await getDb()
      .orders.where("[merchant_id+created_at]")
      .between([merchantId, Dexie.minKey], [merchantId, Dexie.maxKey])
      .reverse()
      .filter(matches)
      .offset(offset)
      .limit(limit)
      .toArray();
    return { data: rows, error: null };
  } catch (err) {
    return { data: [] as Order[], error: err instanceof Error ? err.message : String(err) };
  }
}

/** The local write of an order's new copy, for the transaction of its queued change. */
function orderWrite(order: Order): LocalWrite {
  const table = getDb().orders;
  return { tables: [table], write: () => table.put(order) };
}

export interface StatusChangeOptions {
  /** The change starts an automatic kitchen print: it is recorded as owed together with the change. */
  owesKitchenPrint?: boolean;
}

/** One order of the local store, or undefined. */
export async function getLocalOrder(orderId: string | null | undefined): Promise<Order | undefined> {
  return orderId ? getDb().orders.get(orderId) : undefined;
}

export async function updateOrderStatus(orderId: string | null | undefined, status: string, options: StatusChangeOptions = {}) {
  if (!orderId) return missing("Missing orderId");
  const local = await getDb().orders.get(orderId);
  if (!local) return missing("Order not found locally");
  const updated: Order = { ...local, status: String(status).toUpperCase(), updated_at: nowIso(), sync_status: "PENDING_UPDATE" };
  const owed = options.owesKitchenPrint ? kitchenPrintOwed(orderId, local.merchant_id) : null;
  await queueRpcCall("update_order_status_safe", { p_order_id: orderId, p_status: updated.status }, bothWrites(orderWrite(updated), owed));
  standingAlerts.acknowledge(orderId);
  return { data: updated, error: null };
}

export async function cancelOrder(orderId: string | null | undefined, reason: string | null = null) {
  if (!orderId) return missing("Missing orderId");
  const local = await getDb().orders.get(orderId);
  const updated = local ? { ...local, status: "CANCELLED", updated_at: nowIso(), sync_status: "PENDING_UPDATE" as const } : undefined;
  await queueRpcCall("cancel_order", { p_order_id: orderId, p_reason: reason }, updated && orderWrite(updated));
  standingAlerts.acknowledge(orderId);
  return { data: { success: true, queued: true }, error: null };
}

/** One payment's figures: the share of the subtotal it settles, its discount, what it settles and the tip. */
export interface PaymentFigures {
  share: number;
  discount: number;
  amount: number;
  tip: number;
  /** The lines (and quantities) the payment covers, for a share by person. */
  lines?: { id: string; quantity: number }[];
}

/** What a payment taken at the counter owes once recorded: its receipt, for cash the drawer, and its table once paid. */
export interface PaymentFollowUp {
  merchantId: string;
  receipt: { order: unknown; layout: unknown } | null;
  drawer: boolean;
  table?: TableResetPayload | null;
}

type PaymentAnswer = { data: Order | null; error: string | null; owedId?: string | null };

/**
 * Sends a payment call (again, with its key, for one a crash interrupted) and stores the paid order
 * together with what the payment owes now, in one local transaction: the payment's own entry gives
 * way to its follow-ups. A refusal drops the debt.
 */
async function sendPayment(args: Record<string, unknown>, owed: OwedPayment | null, keepUnanswered = false): Promise<PaymentAnswer & { unanswered?: boolean }> {
  const db = getDb();
  const { data, error } = await backendClient.rpc("process_order_payment", args, owed ? { idempotencyKey: owed.id } : undefined);
  const answer = data as { success?: boolean; paid?: boolean; order?: Order; message?: string } | null;
  if (error && keepUnanswered) return { ...missing(error.message), unanswered: true };
  if (error || !answer?.success) {
    // Staff are told it failed, so nothing it would have owed may come out later.
    if (owed) {
      await db.owedWork.delete(owed.id);
      releaseOwedWork(owed.id);
    }
    return missing(error?.message || refusalOfAnswer(answer) || "Payment processing failed");
  }
  await db.transaction("rw", [db.orders, db.owedWork], async () => {
    if (answer.order?.id && (await db.orders.get(answer.order.id))) await db.orders.put({ ...answer.order, sync_status: "SYNCED" });
    // A second answer to the same payment (a resend raced the first call) owes nothing more.
    if (!owed || !(await db.owedWork.get(owed.id))) return;
    await db.owedWork.delete(owed.id);
    await db.owedWork.bulkAdd(followUpEntries(owed, owed.payload.follow_ups, (answer.paid ?? answer.order?.paid) === true));
  });
  return { data: answer.order ?? null, error: null, owedId: owed?.id ?? null };
}

export async function processOrderPayment(orderId: string | null | undefined, method: string, figures?: PaymentFigures, followUp?: PaymentFollowUp): Promise<PaymentAnswer> {
  if (!orderId) return missing("Missing orderId");
  const args: Record<string, unknown> = { p_order_id: orderId, p_method: method };
  if (figures) Object.assign(args, { p_share: figures.share, p_discount: figures.discount, p_amount: figures.amount, p_tip: figures.tip });
  if (figures?.lines) args.p_lines = figures.lines;
  const owed = followUp
    ? paymentEntry(newUuid(), { merchant_id: followUp.merchantId, order_id: orderId, created_at: Date.now() }, {
        method, args, follow_ups: { receipt: followUp.receipt, drawer: followUp.drawer, table: followUp.table ?? null },
      })
    : null;
  if (owed) {
    holdOwedWork(owed.id);
    await getDb().owedWork.add(owed);
  }
  return sendPayment(args, owed);
}

/**
 * A payment a crash interrupted, sent again under its key (the backend runs it once). "recorded": its
 * follow-ups are owed now; "refused": it was dropped; "unanswered": it waits for the backend.
 */
export async function confirmOwedPayment(owed: OwedPayment): Promise<"recorded" | "refused" | "unanswered"> {
  const answer = await sendPayment(owed.payload.args, owed, true);
  if (answer.unanswered) return "unanswered";
  return answer.error ? "refused" : "recorded";
}

/** The order to settle, by its id or else as the newest order of the table session with that id. */
export async function getCheckoutOrder(orderOrSessionId: string | null | undefined) {
  if (!orderOrSessionId) return missing("Missing orderId");
  const read = (column: string) =>
    backendClient.from("orders").select("*, order_items(*)").eq(column, orderOrSessionId).order("created_at", { ascending: false }).limit(1).maybeSingle();
  const byId = await read("id");
  if (byId.error || byId.data) return { data: (byId.data as Order | null) ?? null, error: byId.error?.message ?? null };
  const bySession = await read("session_id");
  return { data: (bySession.data as Order | null) ?? null, error: bySession.error?.message ?? null };
}

/** A payment as the backend recorded it: its share, figures, method and the lines it covered. */
export interface PaymentRecord {
  id: string;
  order_id: string;
  method: string;
  amount: number | string;
  share_base: number | string;
  tax_amount: number | string;
  discount: number | string;
  tip: number | string;
  lines?: { id: string; quantity: number }[] | null;
  paid_at?: string | null;
}

/** The payments of one order, oldest first. */
export async function getOrderPayments(orderId: string | null | undefined) {
  if (!orderId) return missing("Missing orderId");
  const { data, error } = await backendClient.from("payments").select("*").eq("order_id", orderId).order("paid_at", { ascending: true });
  return { data: (data as PaymentRecord[] | null) ?? [], error: error?.message ?? null };
}

/** The store's Square Terminal device, when one is set up. */
export async function getSquareDeviceId(merchantId: string | null | undefined) {
  if (!merchantId) return { data: null, error: null };
  const { data, error } = await backendClient
    .from("merchant_pos_integrations")
    .select("device_id")
    .eq("merchant_id", merchantId)
    .eq("provider", "SQUARE")
    .maybeSingle();
  return { data: ((data as { device_id?: string | null } | null)?.device_id ?? null) || null, error: error?.message ?? null };
}

/**
 * Sets line quantities (line id → quantity) locally at once and queues them for the server, which
 * recomputes the amounts; the local line totals follow the unit price meanwhile.
 */
export async function updateOrderItemQuantities(orderId: string | null | undefined, quantities: Record<string, number>) {
  if (!orderId) return missing("Missing orderId");
  const entries = Object.entries(quantities);
  if (entries.length === 0) return missing("No quantities");
  if (entries.some(([, qty]) => !Number.isInteger(qty) || qty < 1 || qty > 999)) return missing("Quantities must be whole numbers from 1 to 999");
  const local = await getDb().orders.get(orderId);
  if (!local) return missing("Order not found locally");
  const items = (local.order_items ?? []).map((line) =>
    line.id in quantities ? { ...line, quantity: quantities[line.id], line_total: fromCents(toCents(line.unit_price) * quantities[line.id]!) } : line,
  );
  const updated: Order = { ...local, order_items: items, updated_at: nowIso(), sync_status: "PENDING_UPDATE" };
  const args = { p_order_id: orderId, p_quantities: entries.map(([id, quantity]) => ({ id, quantity })) };
  await queueRpcCall("update_order_item_quantities", args, orderWrite(updated));
  return { data: updated, error: null };
}

export interface StaffOrderLine {
  item_id: string;
  quantity: number;
  modifiers?: { option_ids: string[] }[];
  special_instructions?: string;
  /** A course staff chose for the line, over its item's default. */
  course_id?: string;
}

/**
 * Places a staff order. Offline, or when the backend cannot be reached, the call is queued under the
 * idempotency key of the attempt, so an order whose answer was lost is still created once; `context`
 * is handed back to the caller's refusal listener if the server later refuses it.
 */
export async function merchantCreateOrder(params: {
  tableId?: string | null; items?: StaffOrderLine[]; kitchenNotes?: string | null; context?: unknown; merchantId?: string | null;
}) {
  if (!params.tableId) return missing("Missing tableId");
  if (!params.items || params.items.length === 0) return missing("No items");
  const args = { p_table_id: params.tableId, p_items: params.items, p_kitchen_notes: params.kitchenNotes ?? "" };
  const key = newUuid();
  const queue = async () => {
    await queueRpcCall("merchant_create_order", args, undefined, { key, context: params.context, owesKitchenPrint: params.merchantId ?? undefined });
    return { data: { success: true, queued: true, offline: true }, error: null };
  };
  if (!isOnline()) return queue();
  const { data, error } = await placingOrder(params.tableId, () => backendClient.rpc("merchant_create_order", args, { idempotencyKey: key }), (answer) => answer.data);
  if (error?.code === "NETWORK_ERROR") return queue();
  if (error) return missing(error.message);
  return { data: data ?? { success: false, error: "No data" }, error: null };
}

/** A function's answer; its refusal is the failure, in the reader's language. */
function functionAnswer(data: unknown, error: { message: string } | null) {
  if (error) return missing(error.message);
  const refused = refusalOfAnswer(data);
  return refused ? missing(refused) : { data, error: null };
}

/** A terminal checkout for the amount due the page shows: its discount and tip go with it. */
export async function pushOrderToSquare(orderId: string | null | undefined, figures: { discount: number; tip: number } = { discount: 0, tip: 0 }) {
  if (!orderId) return missing("Missing orderId");
  const { data, error } = await backendClient.functions.invoke("push-order-to-square", { body: { order_id: orderId, ...figures } });
  return functionAnswer(data, error);
}

/** Cancels the order's checkout waiting on the terminal (at Square, through the backend). */
export async function cancelTerminalCheckout(orderId: string | null | undefined) {
  if (!orderId) return missing("Missing orderId");
  const { data, error } = await backendClient.functions.invoke("cancel-terminal-checkout", { body: { order_id: orderId } });
  return functionAnswer(data, error);
}

/** Card payments the terminal took after the order was settled, to refund. */
export async function getOverpayments(orderId: string | null | undefined) {
  if (!orderId) return missing("Missing orderId");
  const { data, error } = await backendClient.from("overpayments").select("*").eq("order_id", orderId).order("created_at", { ascending: true });
  return { data: (data as { id: string; amount: number | string; reason: string }[] | null) ?? [], error: error?.message ?? null };
}

export async function updateOrderItemPreparationStatus(lineId: string | null | undefined, status: string) {
  if (!lineId) return missing("Missing orderItemId");
  const preparation = String(status).toUpperCase();
  const result = await backendClient
    .from("order_items")
    .update({ preparation_status: preparation, updated_at: nowIso() })
    .eq("id", lineId)
    .select("*, order_id")
    .single();
  if (result.error || !result.data) return result;
  const line = result.data as { order_id: string; updated_at?: string };
  const db = getDb();
  await db.transaction("rw", db.orders, async () => {
    const order = await db.orders.get(line.order_id);
    if (!order) return;
    const items = (order.order_items ?? []).map((it) =>
      it.id === lineId ? { ...it, preparation_status: preparation, updated_at: line.updated_at } : it,
    );
    await db.orders.put({ ...order, order_items: items });
  }).catch(() => undefined);
  return result;
}

export const cancelOrderItem = (lineId: string | null | undefined) => updateOrderItemPreparationStatus(lineId, "CANCELLED");

export async function updateOrderLastPrintedRound(orderId: string | null | undefined, round: number) {
  if (!orderId || !(round >= 0)) return missing("Invalid params");
  const args = { p_order_id: orderId, p_round: round };
  const queue = async () => {
    // The local copy learns the round too, so a run before delivery does not print it again.
    const local = await getDb().orders.get(orderId);
    const updated = local && { ...local, last_printed_round: Math.max(Number(local.last_printed_round) || 0, round), updated_at: nowIso(), sync_status: "PENDING_UPDATE" as const };
    await queueRpcCall("update_order_last_printed_round", args, updated && orderWrite(updated));
    return { data: { success: true, queued: true }, error: null };
  };
  if (!isOnline()) return queue();
  const { data, error } = await backendClient.rpc("update_order_last_printed_round", args);
  // An unreachable backend (the machine itself online) is offline too: a lost round would print again.
  if (error?.code === "NETWORK_ERROR") return queue();
  if (error) return missing(error.message);
  const db = getDb();
  await db.orders.update(orderId, { last_printed_round: round, updated_at: nowIso() }).catch(() => undefined);
  return { data: data ?? { success: true }, error: null };
}

/**
 * Marks a round of an order done in the kitchen. Every console learns it from the gateway; this one
 * stores the server's copy at once so its screen does not wait for the event. With `stationId` ("" for
 * no station) only that station's part of the round is done.
 */
export async function bumpKitchenRound(orderId: string | null | undefined, round: number, stationId?: string | null): Promise<{ data: Order | null; error: string | null }> {
  if (!orderId || !(round >= 1)) return missing("Missing order or round");
  const { data, error } = typeof stationId === "string"
    ? await backendClient.rpc("bump_kitchen_station", { p_order_id: orderId, p_round: round, p_station_id: stationId })
    : await backendClient.rpc("bump_kitchen_round", { p_order_id: orderId, p_round: round });
  if (error) return missing(error.message);
  const answer = data as { success?: boolean; order?: Order; message?: string } | null;
  if (!answer?.success || !answer.order) return missing(refusalOfAnswer(answer) || "The round could not be marked done");
  await applyRemoteOrder(answer.order);
  return { data: answer.order, error: null };
}

/**
 * Fires a held course of a confirmed order: its lines become a round of their own, which the kitchen
 * has not had yet. Stores the answered order at once, as a bump does.
 */
export async function fireCourse(orderId: string | null | undefined, courseId: string | null | undefined): Promise<{ data: Order | null; error: string | null }> {
  if (!orderId || !courseId) return missing("Missing order or course");
  const { data, error } = await backendClient.rpc("fire_course", { p_order_id: orderId, p_course_id: courseId });
  if (error) return missing(error.message);
  const answer = data as { success?: boolean; order?: Order; message?: string } | null;
  if (!answer?.success || !answer.order) return missing(refusalOfAnswer(answer) || "The course could not be fired");
  await applyRemoteOrder(answer.order);
  return { data: answer.order, error: null };
}

/** Marks the food the kitchen bumped on an order as taken to the table; this console stores the answer at once. */
export async function serveReadyLines(orderId: string | null | undefined): Promise<{ data: Order | null; error: string | null }> {
  if (!orderId) return missing("Missing orderId");
  const { data, error } = await backendClient.rpc("serve_ready_lines", { p_order_id: orderId });
  if (error) return missing(error.message);
  const answer = data as { success?: boolean; order?: Order; message?: string } | null;
  if (!answer?.success || !answer.order) return missing(refusalOfAnswer(answer) || "The order could not be marked served");
  await applyRemoteOrder(answer.order);
  return { data: answer.order, error: null };
}
