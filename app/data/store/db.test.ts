import Dexie from "dexie";
import { IDBFactory, IDBKeyRange } from "fake-indexeddb";
import { expect, it } from "vitest";
import { OfflineDatabase } from "./db";

it("upgrades an existing version-4 store in place to the current version, keeping its rows", async () => {
  const indexedDB = new IDBFactory();
  const legacy = new Dexie("VorelOfflineDB", { indexedDB, IDBKeyRange });
  legacy.version(1).stores({
    cartItems: "id, session_id, sync_status",
    orders: "id, session_id, merchant_id, status, created_at, [merchant_id+created_at], sync_status",
    syncQueue: "id, table_name, status, created_at",
    categories: "id, merchant_id, sort_order",
    items: "id, merchant_id, category_id, total_sold, sort_order",
    posTables: "id, merchant_id, table_number, status",
  });
  legacy.version(2).stores({ printers: "id, merchant_id, is_active" });
  legacy.version(3).stores({ orders: "id, session_id, merchant_id, status, created_at, updated_at, [merchant_id+created_at], sync_status" });
  legacy.version(4).stores({ serviceRequests: "id, merchant_id, status, created_at", modifierGroups: "id, merchant_id, sort_order", modifierOptions: "id, group_id, sort_order" });
  await legacy.table("orders").put({ id: "o1", merchant_id: "m", status: "PENDING", updated_at: "2026-03-14T10:00:00Z", order_items: [{ id: "l1" }] });
  await legacy.table("syncQueue").put({ id: "q1", table_name: "cancel_order", status: "PENDING", created_at: 1 });
  await legacy.table("modifierOptions").put({ id: "mo1", group_id: "g1", is_active: true });
  legacy.close();

  const db = new OfflineDatabase("VorelOfflineDB", { indexedDB, IDBKeyRange });
  await db.open();
  expect(db.verno).toBe(9);
  expect(await db.orders.get("o1")).toMatchObject({ status: "PENDING", order_items: [{ id: "l1" }] });
  expect(await db.syncQueue.count()).toBe(1);
  expect(await db.orders.where("[merchant_id+status]").equals(["m", "PENDING"]).count()).toBe(1);
  expect(await db.modifierOptions.get("mo1")).toBeDefined();
  await db.syncMetadata.put({ domain: "orders", last_sync_at: "2026-03-14T10:00:00Z" });
  await db.owedPrints.put({ order_id: "o1", merchant_id: "m", created_at: 1, claim_id: "c", sent: [] });
  await db.failedReceipts.put({
    id: "r1", merchant_id: "m", order_id: "o1", order_number: null, table_number: null, created_at: 1, printer_id: "p1",
    order: {}, layout: {}, failure: { printer_id: "p1", printer_name: "Front", error: "down", at: 1 }, attempts: 1,
  });
  db.close();
});
