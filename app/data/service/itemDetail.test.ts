import { beforeEach, describe, expect, it } from "vitest";
import { freshDb } from "../testing/localDb";
import { FakeBackend } from "../testing/fakeBackend";
import type { OfflineDatabase } from "../store/db";
import { getLocalItemDetail, readLocalItemDetail } from "./itemDetail";

const M = "m1";
let db: OfflineDatabase;
let backend: FakeBackend;

const groupsOf = (detail: Awaited<ReturnType<typeof getLocalItemDetail>>) =>
  detail?.item_modifier_groups.map((l) => [l.modifier_groups.id, l.modifier_groups.modifier_options.map((o) => o.id)]);

beforeEach(async () => {
  db = freshDb();
  backend = new FakeBackend().install();
  await db.modifierGroups.bulkPut([
    { id: "size", merchant_id: M, name: "Size", selection_type: "single", is_required: true },
    { id: "gone", merchant_id: M, name: "Sauce", selection_type: "single", is_required: true, is_active: false },
    { id: "extra", merchant_id: M, name: "Extras", selection_type: "multiple" },
  ]);
  await db.modifierOptions.bulkPut([
    { id: "large", group_id: "size", name: "Large", sort_order: 2, price_adjustment: 1.5 },
    { id: "small", group_id: "size", name: "Small", sort_order: 1, price_adjustment: 0 },
    { id: "retired", group_id: "size", name: "Huge", sort_order: 0, is_active: false },
    { id: "dropped", group_id: "size", name: "Tiny", sort_order: 0, deleted_at: "2026-03-14T10:00:00Z" },
    { id: "ketchup", group_id: "gone", name: "Ketchup" },
  ]);
  await db.items.put({
    id: "fries", merchant_id: M, default_name: "French Fries", base_price: 3,
    item_modifier_groups: [
      { modifier_group_id: "gone", sort_order: 0 },
      { modifier_group_id: "size", sort_order: 1 },
      { modifier_group_id: "unknown", sort_order: 2 },
    ],
  });
});

describe("item details from the local store", () => {
  it("offers only active groups and options, without asking the backend", async () => {
    expect(groupsOf(await getLocalItemDetail("fries"))).toEqual([["size", ["small", "large"]]]);
    expect(backend.requests).toEqual([]);
  });

  it("follows the store: a later-linked group and a changed price show at the next read", async () => {
    await getLocalItemDetail("fries");
    await db.items.update("fries", {
      base_price: 3.75,
      item_modifier_groups: [{ modifier_group_id: "extra", sort_order: 0 }, { modifier_group_id: "size", sort_order: 1 }],
    });
    const detail = await getLocalItemDetail("fries");
    expect(detail?.base_price).toBe(3.75);
    expect(groupsOf(detail)).toEqual([["extra", []], ["size", ["small", "large"]]]);
  });

  it("gives an item without links no groups, and none for an item the store lacks or removed", async () => {
    await db.items.bulkPut([
      { id: "cola", merchant_id: M, default_name: "Cola", item_modifier_groups: [] },
      { id: "old", merchant_id: M, is_active: false, item_modifier_groups: [] },
    ]);
    expect(groupsOf(await getLocalItemDetail("cola"))).toEqual([]);
    expect(await getLocalItemDetail("old")).toBeNull();
    expect(await getLocalItemDetail("nothing")).toBeNull();
  });

  it("asks the backend for the links of a copy stored without them, and tells when it cannot", async () => {
    await db.items.put({ id: "legacy", merchant_id: M, default_name: "Burger" });
    expect(await readLocalItemDetail("legacy")).toBeUndefined();
    backend.tables.item_modifier_groups = [{ item_id: "legacy", modifier_group_id: "size", sort_order: 0 }];
    expect(groupsOf(await getLocalItemDetail("legacy"))).toEqual([["size", ["small", "large"]]]);
    backend.failWhen = () => 503;
    expect(await getLocalItemDetail("legacy")).toBeNull();
  });
});
