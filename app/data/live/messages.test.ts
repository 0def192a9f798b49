// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeBackend } from "../testing/fakeBackend";
import { freshDb } from "../testing/localDb";
import type { OfflineDatabase } from "../store/db";
import { placingOrder } from "../sync";
import { standingAlerts } from "./alerts";
import { handleGatewayMessage } from "./messages";

const M = "m1";
let db: OfflineDatabase;
let backend: FakeBackend;
let alerts: unknown[][];
let events: string[];
const record = (e: Event) => events.push(e.type);
const LISTS = ["invalidate-orders", "invalidate-home-stats", "invalidate-service-requests", "invalidate-tables"];

beforeEach(() => {
  db = freshDb();
  backend = new FakeBackend().install();
  alerts = [];
  events = [];
  window.triggerNotification = (...args: unknown[]) => void alerts.push(args);
  for (const name of LISTS) window.addEventListener(name, record);
});
afterEach(() => {
  standingAlerts.clear();
  for (const name of LISTS) window.removeEventListener(name, record);
  vi.restoreAllMocks();
});

const send = (message: unknown) => handleGatewayMessage(JSON.stringify(message), async () => undefined);

describe("gateway messages", () => {
  it.each([
    ["PENDING", 1],
    ["CONFIRMED", 1],
    ["COMPLETED", 0],
  ])("a new %s order is stored and alerts %i time(s)", async (status, expectedAlerts) => {
    backend.tables.orders = [{ id: "o1", merchant_id: M, status, updated_at: "2026-03-14T10:00:00.000000Z" }];
    backend.tables.order_items = [{ id: "l1", order_id: "o1" }];
    await send({ type: "ORDER_NEW", record: { id: "o1", status } });
    expect(await db.orders.get("o1")).toMatchObject({ status, sync_status: "SYNCED", order_items: [{ id: "l1" }] });
    expect(events).toEqual(["invalidate-orders", "invalidate-home-stats"]);
    expect(alerts).toHaveLength(expectedAlerts);
    if (expectedAlerts) expect(alerts[0]).toEqual(["New order received!", "success", "new_order.mp3"]);
  });

  it("alerts a diner's new round on a confirmed order, naming its table, but not a status change or this console's own round", async () => {
    const line = (id: string, round: number) => ({ id, order_id: "o3", submission_round: round });
    const stored = { id: "o3", merchant_id: M, table_id: "t5", table_number: "5", status: "CONFIRMED", updated_at: "2026-03-14T10:00:00.000000Z", order_items: [line("l1", 1)] };
    await db.orders.put({ ...stored, sync_status: "SYNCED" });
    backend.tables.orders = [{ ...stored, status: "PENDING", updated_at: "2026-03-14T10:01:00.000000Z" }];
    backend.tables.order_items = [line("l1", 1), line("l2", 2)];
    await send({ type: "ORDER_UPDATED", record: { id: "o3", status: "PENDING" } });
    expect(alerts).toEqual([["Table 5 added a round!", "success", "new_order.mp3"]]);
    expect(standingAlerts.list()).toMatchObject([{ kind: "round", id: "o3", table: "5" }]);

    backend.tables.orders = [{ ...stored, status: "CONFIRMED", updated_at: "2026-03-14T10:02:00.000000Z" }];
    await send({ type: "ORDER_UPDATED", record: { id: "o3", status: "CONFIRMED" } });
    expect(alerts).toHaveLength(1);
    expect(standingAlerts.list()).toEqual([]);

    backend.tables.order_items.push(line("l3", 3));
    backend.tables.orders = [{ ...stored, updated_at: "2026-03-14T10:03:00.000000Z" }];
    await placingOrder("t5", () => send({ type: "ORDER_UPDATED", record: { id: "o3", status: "CONFIRMED" } }), () => null);
    expect(alerts).toHaveLength(1);
    expect((await db.orders.get("o3"))?.order_items).toHaveLength(3);
  });

  it("raises no alert when rounds the kitchen already printed join an order, as when two tables' bills merge", async () => {
    const line = (id: string, round: number) => ({ id, order_id: "o4", submission_round: round });
    const stored = { id: "o4", merchant_id: M, table_id: "t2", table_number: "2", status: "CONFIRMED", last_printed_round: 1, updated_at: "2026-03-14T10:00:00.000000Z", order_items: [line("l1", 1)] };
    await db.orders.put({ ...stored, sync_status: "SYNCED" });
    backend.tables.orders = [{ ...stored, last_printed_round: 2, updated_at: "2026-03-14T10:01:00.000000Z" }];
    backend.tables.order_items = [line("l1", 1), line("l2", 2)];
    await send({ type: "ORDER_UPDATED", record: { id: "o4", status: "CONFIRMED" } });
    expect((await db.orders.get("o4"))?.order_items).toHaveLength(2);
    expect(alerts).toEqual([]);
    expect(standingAlerts.list()).toEqual([]);
  });

  it("says once, quietly and with no standing alert, that the kitchen bumped a table's food", async () => {
    const line = (id: string, round: number, preparation_status: string) => ({ id, order_id: "o5", submission_round: round, preparation_status });
    const stored = { id: "o5", merchant_id: M, table_id: "t6", table_number: "6", status: "CONFIRMED", last_printed_round: 1, updated_at: "2026-03-14T10:00:00.000000Z", order_items: [line("l1", 1, "PENDING")] };
    await db.orders.put({ ...stored, sync_status: "SYNCED" });
    backend.tables.orders = [{ ...stored, updated_at: "2026-03-14T10:01:00.000000Z" }];
    backend.tables.order_items = [line("l1", 1, "READY")];
    await send({ type: "ORDER_UPDATED", record: { id: "o5", status: "CONFIRMED" } });
    expect(alerts).toEqual([["Table 6: ready to serve", "info", "ready_to_serve"]]);
    expect(standingAlerts.list()).toEqual([]);

    backend.tables.orders = [{ ...stored, updated_at: "2026-03-14T10:02:00.000000Z" }];
    await send({ type: "ORDER_UPDATED", record: { id: "o5", status: "CONFIRMED" } });
    expect(alerts).toHaveLength(1);
  });

  it("does not overwrite a newer pending local change with an older update, and falls back to the message's record", async () => {
    await db.orders.put({ id: "o2", merchant_id: M, status: "CONFIRMED", updated_at: "2026-03-14T10:00:05.000Z", sync_status: "PENDING_UPDATE" });
    backend.failWhen = (path) => (path === "/db/v1/query" ? 503 : null);
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    await send({ type: "ORDER_UPDATED", record: { id: "o2", merchant_id: M, status: "PENDING", updated_at: "2026-03-14T10:00:00.000000Z" } });
    expect((await db.orders.get("o2"))?.status).toBe("CONFIRMED");
    await send({ type: "ORDER_UPDATED", record: { id: "o2", merchant_id: M, status: "COMPLETED", updated_at: "2026-03-14T10:00:07.000000Z" } });
    expect((await db.orders.get("o2"))?.status).toBe("COMPLETED");
  });

  it("stores service requests, removes deleted ones and alerts on INSERT only", async () => {
    await send({ type: "SERVICE_REQUEST", event_type: "INSERT", record: { id: "s1", merchant_id: M, status: "PENDING" } });
    await send({ type: "SERVICE_REQUEST", event_type: "UPDATE", record: { id: "s2", merchant_id: M, status: "PENDING" } });
    expect(await db.serviceRequests.count()).toBe(2);
    expect(alerts.map((a) => a[2])).toEqual(["service_request.mp3"]);
    await send({ type: "SERVICE_REQUEST", event_type: "UPDATE", record: { id: "s1", deleted_at: "2026-03-14T10:00:00Z" } });
    expect(await db.serviceRequests.get("s1")).toBeUndefined();
    expect(events.filter((e) => e === "invalidate-service-requests")).toHaveLength(3);
  });

  it("hands every admission on with the gateway's word on dropped events", async () => {
    const admitted = vi.fn(async () => undefined);
    await handleGatewayMessage(JSON.stringify({ type: "CONNECTED", merchant_id: M }), admitted);
    await handleGatewayMessage(JSON.stringify({ type: "CONNECTED", merchant_id: M, events_missed: true }), admitted);
    expect(admitted.mock.calls).toEqual([[false], [true]]);
  });

  it("stores table changes and ignores anything that is not a known JSON message", async () => {
    const named: unknown[] = [];
    const keep = (e: Event) => named.push((e as CustomEvent<{ ids: string[] }>).detail.ids);
    window.addEventListener("invalidate-tables", keep);
    await send({ type: "TABLE_STATUS_CHANGED", record: { id: "t1", merchant_id: M, status: "ACTIVE" } });
    await handleGatewayMessage("pong", async () => undefined);
    await send({ type: "SOMETHING_ELSE", record: { id: "t2" } });
    await send({ type: "ORDER_NEW", record: { status: "PENDING" } });
    expect((await db.posTables.get("t1"))?.status).toBe("ACTIVE");
    expect(events).toEqual(["invalidate-tables", "invalidate-home-stats"]);
    expect(named).toEqual([["t1"]]);
    window.removeEventListener("invalidate-tables", keep);
    expect(alerts).toEqual([]);
  });

  it("keeps the store's settings of a live merchant update, unless the copy is older or another store's", async () => {
    const { getCurrencySymbol, MERCHANT_CHANGED_EVENT } = await import("../../core/config/currency");
    const held = { id: M, name: "Bistro", currency_code: "USD", taxes: [], updated_at: "2026-03-14T10:00:00.000000Z" };
    localStorage.setItem("m_vorel_merchant", JSON.stringify(held));
    const changes: string[] = [];
    const note = (e: Event) => changes.push(e.type);
    window.addEventListener(MERCHANT_CHANGED_EVENT, note);
    const tax = { name: "VAT", type: "PERCENTAGE", value: 10 };

    await send({ type: "MERCHANT_UPDATED", record: { id: M, currency_code: "EUR", taxes: [tax], updated_at: "2026-03-14T10:05:00.000000Z" } });
    await send({ type: "MERCHANT_UPDATED", record: { id: M, currency_code: "GBP", updated_at: "2026-03-14T10:01:00.000000Z" } });
    await send({ type: "MERCHANT_UPDATED", record: { id: "m2", currency_code: "JPY", updated_at: "2026-03-14T11:00:00.000000Z" } });

    window.removeEventListener(MERCHANT_CHANGED_EVENT, note);
    expect(JSON.parse(localStorage.getItem("m_vorel_merchant")!)).toMatchObject({ name: "Bistro", currency_code: "EUR", taxes: [tax] });
    expect(getCurrencySymbol()).toBe("€");
    expect(changes).toEqual([MERCHANT_CHANGED_EVENT]);
  });
});
