// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeBackend } from "../testing/fakeBackend";
import { freshDb } from "../testing/localDb";
import type { OfflineDatabase } from "../store/db";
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
});
