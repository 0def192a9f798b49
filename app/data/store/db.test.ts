import Dexie from "dexie";
import { IDBFactory, IDBKeyRange } from "fake-indexeddb";
import { describe, expect, it } from "vitest";
import { OfflineDatabase } from "./db";

/** A store as an earlier release left it: its versions declared as they were, up to `upTo`. */
function legacyStore(indexedDB: IDBFactory, upTo: number): Dexie {
  const legacy = new Dexie("VorelOfflineDB", { indexedDB, IDBKeyRange });
  const versions: Record<string, string | null>[] = [
    {
      cartItems: "id, session_id, sync_status",
      orders: "id, session_id, merchant_id, status, created_at, [merchant_id+created_at], sync_status",
      syncQueue: "id, table_name, status, created_at",
      categories: "id, merchant_id, sort_order",
      items: "id, merchant_id, category_id, total_sold, sort_order",
      posTables: "id, merchant_id, table_number, status",
    },
    { printers: "id, merchant_id, is_active" },
    { orders: "id, session_id, merchant_id, status, created_at, updated_at, [merchant_id+created_at], sync_status" },
    { serviceRequests: "id, merchant_id, status, created_at", modifierGroups: "id, merchant_id, sort_order", modifierOptions: "id, group_id, sort_order" },
    {
      orders: "id, merchant_id, status, updated_at, sync_status, [merchant_id+status], [merchant_id+updated_at]",
      posTables: "id, merchant_id, [merchant_id+status]",
      items: "id, merchant_id, category_id, sort_order, [merchant_id+is_active]",
      categories: "id, merchant_id, sort_order, [merchant_id+is_active]",
      modifierGroups: "id, merchant_id, sort_order, updated_at, [merchant_id+is_active]",
      modifierOptions: "id, group_id, sort_order, updated_at, [group_id+is_active]",
      printers: "id, merchant_id, [merchant_id+is_active]",
      serviceRequests: "id, merchant_id, status, created_at, updated_at, [merchant_id+created_at]",
      cartItems: "id, session_id, sync_status, updated_at",
      syncQueue: "id, table_name, status, created_at",
      syncMetadata: "domain",
    },
    { orders: "id, merchant_id, status, updated_at, sync_status, [merchant_id+status], [merchant_id+updated_at], [merchant_id+created_at]" },
    { owedPrints: "order_id, [merchant_id+created_at]" },
    { failedReceipts: "id, [merchant_id+created_at]" },
    { owedPayments: "id, [merchant_id+created_at]" },
  ];
  versions.slice(0, upTo).forEach((stores, i) => legacy.version(i + 1).stores(stores));
  return legacy;
}

describe("upgrading a store in place", () => {
  it("upgrades an existing version-4 store in place to the current version, keeping its rows", async () => {
    const indexedDB = new IDBFactory();
    const legacy = legacyStore(indexedDB, 4);
    await legacy.table("orders").put({ id: "o1", merchant_id: "m", status: "PENDING", updated_at: "2026-03-14T10:00:00Z", order_items: [{ id: "l1" }] });
    await legacy.table("syncQueue").put({ id: "q1", table_name: "cancel_order", status: "PENDING", created_at: 1 });
    await legacy.table("modifierOptions").put({ id: "mo1", group_id: "g1", is_active: true });
    legacy.close();

    const db = new OfflineDatabase("VorelOfflineDB", { indexedDB, IDBKeyRange });
    await db.open();
    expect(db.verno).toBe(12);
    expect(await db.orders.get("o1")).toMatchObject({ status: "PENDING", order_items: [{ id: "l1" }] });
    expect(await db.syncQueue.count()).toBe(1);
    expect(await db.orders.where("updated_at").equals("2026-03-14T10:00:00Z").count()).toBe(1);
    expect(await db.modifierOptions.get("mo1")).toBeDefined();
    await db.syncMetadata.put({ domain: "orders", last_sync_at: "2026-03-14T10:00:00Z" });
    expect(await db.owedWork.count()).toBe(0);
    db.close();
  });

  it("moves everything a version-9 store owed into the one table of owed work, and drops the old tables", async () => {
    const indexedDB = new IDBFactory();
    const legacy = legacyStore(indexedDB, 9);
    const failure = { printer_id: "p1", printer_name: "Front", error: "Connection refused", at: 5 };
    const receipt = { order: { id: "o3", order_number: "ORD-X7-0042", table_number: 4, total_amount: 13 }, layout: { tipAmount: 2 } };
    await legacy.table("owedPrints").bulkPut([
      { order_id: "o1", merchant_id: "m", created_at: 1, claim_id: "c1", sent: ["k1:1"], rounds: [1], redirects: { k1: "k2" } },
      { order_id: "o2", merchant_id: "m", created_at: 2, claim_id: "c2", sent: [], failures: [{ ...failure, printer_id: "k1" }], attempts: 3 },
    ]);
    await legacy.table("failedReceipts").put({
      id: "r1", merchant_id: "m", order_id: "o3", order_number: "ORD-X7-0042", table_number: "4", created_at: 3, printer_id: "p1",
      order: receipt.order, layout: receipt.layout, failure, attempts: 2,
    });
    await legacy.table("owedPayments").bulkPut([
      { id: "pay-sent", merchant_id: "m", order_id: "o4", created_at: 4, state: "SENT", method: "CASH", args: { p_order_id: "o4" }, receipt, drawer: true },
      { id: "pay-recorded", merchant_id: "m", order_id: "o3", created_at: 6, state: "RECORDED", method: "CASH", args: {}, receipt, drawer: true },
    ]);
    legacy.close();

    const db = new OfflineDatabase("VorelOfflineDB", { indexedDB, IDBKeyRange });
    await db.open();
    expect(db.tables.map((t) => t.name).filter((name) => ["owedPrints", "failedReceipts", "owedPayments"].includes(name))).toEqual([]);
    const moved = await db.owedWork.where("[merchant_id+created_at]").between(["m", 0], ["m", Infinity]).toArray();
    expect(moved.map((e) => [e.id, e.kind, e.state, e.attempts, e.order_id, e.owed_by ?? null])).toEqual([
      ["kitchen-print:o1", "kitchen-print", "owed", 0, "o1", null],
      ["kitchen-print:o2", "kitchen-print", "failed", 3, "o2", null],
      ["r1", "receipt", "failed", 2, "o3", null],
      ["pay-sent", "payment", "sent", 0, "o4", null],
      ["pay-recorded:drawer", "drawer", "owed", 0, "o3", "pay-recorded"],
      ["pay-recorded:receipt", "receipt", "owed", 0, "o3", "pay-recorded"],
    ]);
    expect(moved[0]!.payload).toEqual({ claim_id: "c1", sent: ["k1:1"], rounds: [1], redirects: { k1: "k2" } });
    expect(moved[1]).toMatchObject({ last_error: { printer_id: "k1", error: "Connection refused" }, payload: { failures: [{ printer_id: "k1" }] } });
    expect(moved[2]).toMatchObject({ last_error: failure, payload: { printer_id: "p1", order_number: "ORD-X7-0042", table_number: "4", order: receipt.order, layout: receipt.layout } });
    expect(moved[3]!.payload).toEqual({ method: "CASH", args: { p_order_id: "o4" }, follow_ups: { receipt, drawer: true, table: null } });
    expect(moved[5]!.payload).toMatchObject({ printer_id: null, order: receipt.order, layout: receipt.layout });
    db.close();
  });
});
