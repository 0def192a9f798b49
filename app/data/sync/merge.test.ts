import { beforeEach, describe, expect, it, vi } from "vitest";
import { freshDb } from "../testing/localDb";
import type { OfflineDatabase } from "../store/db";
import { applyRemoteOrder, applyRemoteRow, mergeOrders, mergeRows } from "./merge";

const M = "m1";
let db: OfflineDatabase;
beforeEach(() => {
  db = freshDb();
});

describe("order merge", () => {
  it("keeps a newer pending local change and yields to a later server copy", async () => {
    await db.orders.put({ id: "o1", merchant_id: M, status: "CONFIRMED", updated_at: "2026-03-14T10:00:05.000Z", sync_status: "PENDING_UPDATE" });

    await mergeOrders([{ id: "o1", merchant_id: M, status: "PENDING", updated_at: "2026-03-14T10:00:00.000000Z" }]);
    expect(await db.orders.get("o1")).toMatchObject({ status: "CONFIRMED", sync_status: "PENDING_UPDATE" });

    await applyRemoteOrder({ id: "o1", merchant_id: M, status: "COMPLETED", updated_at: "2026-03-14T10:00:06.000000Z" });
    expect(await db.orders.get("o1")).toMatchObject({ status: "COMPLETED", sync_status: "SYNCED" });
  });

  it("lets any server copy replace a synced local order and never deletes orders", async () => {
    await db.orders.put({ id: "o2", merchant_id: M, status: "PENDING", updated_at: "2026-03-14T10:00:05Z", sync_status: "SYNCED" });
    await mergeOrders([{ id: "o2", merchant_id: M, status: "CANCELLED", is_active: false, updated_at: "2026-03-14T09:00:00Z" }]);
    expect(await db.orders.get("o2")).toMatchObject({ status: "CANCELLED", sync_status: "SYNCED" });
  });
});

describe("row merge", () => {
  it.each([
    ["is_active false", { is_active: false }],
    ["deleted_at set", { deleted_at: "2026-03-14T10:00:00Z" }],
  ])("deletes a category arriving with %s", async (_label, removal) => {
    await db.categories.put({ id: "c1", merchant_id: M, updated_at: "2026-03-14T09:00:00Z" });
    await mergeRows("categories", [{ id: "c1", merchant_id: M, updated_at: "2026-03-14T10:00:00Z", ...removal }]);
    expect(await db.categories.get("c1")).toBeUndefined();
  });

  it("keeps a local row newer than the pulled one and ignores rows without id", async () => {
    await db.items.put({ id: "i1", merchant_id: M, default_name: "local", updated_at: "2026-03-14T10:00:05Z" });
    await mergeRows("items", [
      { id: "i1", merchant_id: M, default_name: "old", updated_at: "2026-03-14T10:00:00Z" },
      { merchant_id: M, default_name: "no id" } as never,
    ]);
    expect((await db.items.get("i1"))?.default_name).toBe("local");
    expect(await db.items.count()).toBe(1);
  });

  it("rewrites only copies that differ from the stored ones", async () => {
    const stored = { id: "i2", merchant_id: M, default_name: "soup", updated_at: "2026-03-14T10:00:00Z" };
    await db.items.put(stored);
    await db.orders.put({ id: "o3", merchant_id: M, status: "PENDING", updated_at: "2026-03-14T10:00:00Z", sync_status: "SYNCED" });
    const itemWrites = vi.spyOn(db.items, "bulkPut");
    const orderWrites = vi.spyOn(db.orders, "bulkPut");

    await mergeRows("items", [{ ...stored }]);
    await mergeOrders([{ id: "o3", merchant_id: M, status: "PENDING", updated_at: "2026-03-14T10:00:00Z" }]);
    expect(itemWrites).not.toHaveBeenCalled();
    expect(orderWrites).not.toHaveBeenCalled();

    // Same time, other content (an embedded name, a local edit): the pulled copy is stored as before.
    await mergeRows("items", [{ ...stored, default_name: "broth" }]);
    expect((await db.items.get("i2"))?.default_name).toBe("broth");
  });

  it("removes service requests only by deleted_at", async () => {
    await mergeRows("serviceRequests", [{ id: "s1", merchant_id: M, is_active: false, updated_at: "2026-03-14T10:00:00Z" }]);
    expect(await db.serviceRequests.get("s1")).toBeDefined();
    await applyRemoteRow("serviceRequests", { id: "s1", merchant_id: M, is_active: false, updated_at: "2026-03-14T10:00:01Z" });
    expect(await db.serviceRequests.get("s1")).toBeDefined();
    await applyRemoteRow("serviceRequests", { id: "s1", merchant_id: M, deleted_at: "2026-03-14T10:00:02Z" });
    expect(await db.serviceRequests.get("s1")).toBeUndefined();
  });

  it("single-row rule stores an equal or newer copy, not an older one", async () => {
    await db.posTables.put({ id: "t1", merchant_id: M, status: "ACTIVE", updated_at: "2026-03-14T10:00:05Z" });
    await applyRemoteRow("posTables", { id: "t1", merchant_id: M, status: "AVAILABLE", updated_at: "2026-03-14T10:00:04Z" });
    expect((await db.posTables.get("t1"))?.status).toBe("ACTIVE");
    await applyRemoteRow("posTables", { id: "t1", merchant_id: M, status: "RESERVED", updated_at: "2026-03-14T10:00:05Z" });
    expect((await db.posTables.get("t1"))?.status).toBe("RESERVED");
  });
});
