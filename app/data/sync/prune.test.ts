import { beforeEach, expect, it, vi } from "vitest";
import { freshDb } from "../testing/localDb";
import type { OfflineDatabase } from "../store/db";
import { pruneOldLocalOrders, pruneOldLocalServiceRequests } from "./prune";

let db: OfflineDatabase;
beforeEach(() => {
  db = freshDb();
  vi.spyOn(console, "log").mockImplementation(() => undefined);
});

const daysAgo = (d: number) => new Date(Date.now() - d * 86_400_000).toISOString();

it("prunes only finished, synced orders older than the cut-off", async () => {
  await db.orders.bulkPut([
    { id: "old-done", merchant_id: "m", status: "COMPLETED", sync_status: "SYNCED", updated_at: daysAgo(3) },
    { id: "old-cancelled", merchant_id: "m", status: "CANCELLED", sync_status: "SYNCED", updated_at: daysAgo(3) },
    { id: "old-open", merchant_id: "m", status: "CONFIRMED", sync_status: "SYNCED", updated_at: daysAgo(3) },
    { id: "old-pending-change", merchant_id: "m", status: "COMPLETED", sync_status: "PENDING_UPDATE", updated_at: daysAgo(3) },
    { id: "recent-done", merchant_id: "m", status: "COMPLETED", sync_status: "SYNCED", updated_at: daysAgo(1) },
  ]);
  await pruneOldLocalOrders(2);
  expect((await db.orders.toCollection().primaryKeys()).sort()).toEqual(["old-open", "old-pending-change", "recent-done"]);
});

it("prunes service requests by creation time", async () => {
  await db.serviceRequests.bulkPut([
    { id: "old", merchant_id: "m", created_at: daysAgo(2.5) },
    { id: "new", merchant_id: "m", created_at: daysAgo(0.5) },
  ]);
  await pruneOldLocalServiceRequests();
  expect(await db.serviceRequests.toCollection().primaryKeys()).toEqual(["new"]);
});
