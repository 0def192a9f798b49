// Against the real local stack: the sync engine, the queue and the gateway client with a real backend,
// database and WebSocket. Each suite makes its own account and store.
import { WebSocket as NodeWebSocket } from "undici";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { backendReachability, createBackendClient, memoryStorage, type BackendClient } from "../core/backend";
import { setLanguage } from "../core/i18n/i18n";
import { startGateway } from "./live/GatewayClient";
import { api } from "./service/api";
import type { OfflineDatabase } from "./store/db";
import type { Order } from "./store/records";
import { fetchRemoteChanges, forceSyncBaseData, forceSyncOperationalData, onChangeRefused, stopUpSyncRetry, triggerUpSync } from "./sync";
import { startCutProxy, type CutProxy } from "./testing/cutProxy";
import { freshDb } from "./testing/localDb";
import { createTestStore, sql, SqlSession, stackEnv, useStore, type TestStore } from "./testing/stack";

const SLOW = { timeout: 90_000 };

/** An item of the store that needs no modifier choice, so staff orders of it are accepted. */
async function plainItemId(client: BackendClient, merchantId: string): Promise<string> {
  const { data, error } = await client.from("items").select("id, item_modifier_groups(modifier_group_id)").eq("merchant_id", merchantId);
  if (error) throw new Error(error.message);
  const item = (data as { id: string; item_modifier_groups: unknown[] }[]).find((i) => i.item_modifier_groups.length === 0);
  if (!item) throw new Error("template has no item without modifier groups");
  return item.id;
}

async function firstTableId(client: BackendClient, merchantId: string): Promise<string> {
  const { data } = await client.from("tables").select("id").eq("merchant_id", merchantId).order("table_number").limit(1).single();
  return (data as { id: string }).id;
}

async function createOrder(store: TestStore, tableId: string, itemId: string): Promise<string> {
  const { data, error } = await store.client.rpc("merchant_create_order", { p_table_id: tableId, p_items: [{ item_id: itemId, quantity: 1 }], p_kitchen_notes: "" });
  if (error || !data?.success) throw new Error(`order creation failed: ${JSON.stringify({ data, error })}`);
  return data.order_id as string;
}

async function serverCount(client: BackendClient, table: string, merchantId: string): Promise<number> {
  const { count, error } = await client.from(table).select("*", { count: "exact", head: true }).eq("merchant_id", merchantId);
  if (error) throw new Error(error.message);
  return count ?? -1;
}

const quiet = () => {
  for (const level of ["log", "warn", "error"] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
};

describe("down-sync against the stack", SLOW, () => {
  let store: TestStore;
  let db: OfflineDatabase;
  let tableId: string;
  let itemId: string;

  beforeAll(async () => {
    store = await createTestStore("pull");
    tableId = await firstTableId(store.client, store.merchantId);
    itemId = await plainItemId(store.client, store.merchantId);
    await createOrder(store, tableId, itemId);
  });
  beforeEach(() => {
    db = freshDb();
    useStore(store);
  });

  it("a full pull brings the whole seeded store", async () => {
    await fetchRemoteChanges(store.merchantId, { force: true });
    const m = store.merchantId;
    expect(await db.categories.count()).toBe(await serverCount(store.client, "categories", m));
    expect(await db.items.count()).toBe(await serverCount(store.client, "items", m));
    expect(await db.posTables.count()).toBe(await serverCount(store.client, "tables", m));
    expect(await db.modifierGroups.count()).toBe(await serverCount(store.client, "modifier_groups", m));
    expect(await db.modifierOptions.count()).toBeGreaterThan(0);
    const [order] = await db.orders.toArray();
    expect(order).toMatchObject({ merchant_id: m, status: "PENDING", sync_status: "SYNCED" });
    expect(order!.order_items!.length).toBe(1);
    expect((await db.items.toArray())[0]!.categories).toHaveProperty("default_name");
    const domains = (await db.syncMetadata.toArray()).map((r) => r.domain).sort();
    expect(domains).toEqual(["categories", "items", "last_refresh", "modifier_groups", "modifier_options", "orders", "tables"]);
  });

  it("an incremental pull brings the changes made since", async () => {
    await forceSyncBaseData(store.merchantId);
    await forceSyncOperationalData(store.merchantId);
    const [item] = await db.items.limit(1).toArray();
    await store.client.from("items").update({ default_name: "Renamed Burger" }).eq("id", item!.id);
    const orderId = await createOrder(store, tableId, itemId);

    await forceSyncBaseData(store.merchantId);
    await forceSyncOperationalData(store.merchantId);

    expect((await db.items.get(item!.id))?.default_name).toBe("Renamed Burger");
    expect(await db.orders.get(orderId)).toMatchObject({ status: "PENDING", sync_status: "SYNCED" });
  });

  it("an incremental pull into a store that lost rows brings back every live row", async () => {
    await forceSyncBaseData(store.merchantId);
    const all = await db.items.count();
    await db.items.bulkDelete((await db.items.limit(3).toArray()).map((row) => row.id));

    await forceSyncBaseData(store.merchantId);

    expect(await db.items.count()).toBe(all);
  });

  it("items arrive with their links, and a group deleted or linked later reaches the next incremental pull", async () => {
    await forceSyncBaseData(store.merchantId);
    const linked = (await db.items.toArray()).find((i) => (i.item_modifier_groups ?? []).length > 0)!;
    const plain = (await db.items.get(itemId))!;
    expect(plain.item_modifier_groups).toEqual([]);
    const deadGroup = linked.item_modifier_groups![0]!.modifier_group_id;
    expect((await api.getLocalItemDetail(linked.id))?.item_modifier_groups.map((l) => l.modifier_group_id)).toContain(deadGroup);

    const laterGroup = (await db.modifierGroups.toArray()).find((g) => g.id !== deadGroup)!.id;
    await api.deleteModifierGroup(deadGroup);
    await store.client.from("item_modifier_groups").insert({ item_id: itemId, modifier_group_id: laterGroup });
    await forceSyncBaseData(store.merchantId);

    expect(await sql(`SELECT count(*) FROM public.item_modifier_groups WHERE modifier_group_id = '${deadGroup}';`)).toBe("0");
    expect((await db.items.get(linked.id))?.item_modifier_groups?.map((l) => l.modifier_group_id)).not.toContain(deadGroup);
    expect((await api.getLocalItemDetail(itemId))?.item_modifier_groups.map((l) => l.modifier_group_id)).toEqual([laterGroup]);
  });

  it("a row committed after a pull with an older updated_at still arrives with the next pull", async () => {
    const [first, second] = (await store.client.from("categories").select("id").eq("merchant_id", store.merchantId).limit(2)).data as { id: string }[];
    await forceSyncBaseData(store.merchantId);
    const slow = new SqlSession();
    try {
      await slow.run(`BEGIN; UPDATE public.categories SET default_name = 'Committed late' WHERE id = '${first!.id}';`);
      await sql(`UPDATE public.categories SET default_name = 'Committed first' WHERE id = '${second!.id}';`);
      await forceSyncBaseData(store.merchantId);
      expect((await db.categories.get(second!.id))?.default_name).toBe("Committed first");
      await slow.run("COMMIT;");
    } finally {
      await slow.close();
    }
    const late = await sql(`SELECT private.api_ts(updated_at) FROM public.categories WHERE id = '${first!.id}';`);
    const bookmark = (await db.syncMetadata.get("categories"))!.last_sync_at;
    expect(late < bookmark).toBe(true);

    await forceSyncBaseData(store.merchantId);

    expect((await db.categories.get(first!.id))?.default_name).toBe("Committed late");
  });
});

describe("up-sync against the stack", SLOW, () => {
  let proxy: CutProxy;
  let store: TestStore;
  let db: OfflineDatabase;
  let tableId: string;
  let itemId: string;

  beforeAll(async () => {
    proxy = await startCutProxy(stackEnv().VOREL_BACKEND_URL);
    store = await createTestStore("push", proxy.url);
    tableId = await firstTableId(store.client, store.merchantId);
    itemId = await plainItemId(store.client, store.merchantId);
  });
  afterAll(async () => {
    await proxy?.close();
  });
  beforeEach(() => {
    quiet();
    db = freshDb();
    useStore(store);
    proxy.setMode("pass");
  });
  afterEach(() => {
    stopUpSyncRetry();
    vi.restoreAllMocks();
  });

  async function pulledOrder(): Promise<Order> {
    const orderId = await createOrder(store, tableId, itemId);
    await forceSyncOperationalData(store.merchantId);
    return (await db.orders.get(orderId))!;
  }

  // Read straight from the database: the store's own client may be cut off.
  const serverStatus = (orderId: string) => sql(`SELECT status FROM public.orders WHERE id = '${orderId}';`);
  // Staff orders for a table with an open order add a round to it, so lines are what is counted.
  const serverLines = async () =>
    Number(await sql(`SELECT count(*) FROM public.order_items l JOIN public.orders o ON o.id = l.order_id WHERE o.merchant_id = '${store.merchantId}';`));

  const queueEmpty = () => vi.waitFor(async () => expect(await db.syncQueue.count()).toBe(0), { timeout: 15_000 });

  it("status changes made while the backend is unreachable are delivered in order once it is back", async () => {
    const order = await pulledOrder();
    proxy.setMode("down");
    await api.updateOrderStatus(order.id, "CONFIRMED");
    await api.updateOrderStatus(order.id, "COMPLETED");
    await vi.waitFor(async () => expect((await db.syncQueue.orderBy("created_at").first())?.retry_count).toBeGreaterThan(0));
    const waiting = await db.syncQueue.orderBy("created_at").toArray();
    expect(waiting.map((e) => e.payload.p_status)).toEqual(["CONFIRMED", "COMPLETED"]);
    expect(await db.orders.get(order.id)).toMatchObject({ status: "COMPLETED", sync_status: "PENDING_UPDATE" });
    expect(await serverStatus(order.id)).toBe("PENDING");

    proxy.setMode("pass");
    await triggerUpSync();
    await queueEmpty();

    expect(await serverStatus(order.id)).toBe("COMPLETED");
    expect(await db.orders.get(order.id)).toMatchObject({ status: "COMPLETED", sync_status: "SYNCED" });
  });

  it("a call whose answer was lost is replayed without creating a second order", async () => {
    const before = await serverLines();
    const refused: string[] = [];
    const stop = onChangeRefused((r) => refused.push(r.message));
    proxy.setMode("lose-answers");
    backendReachability.unanswered();
    await api.merchantCreateOrder({ tableId, items: [{ item_id: itemId, quantity: 2 }] });
    backendReachability.answered();
    await triggerUpSync();
    expect(proxy.lostAnswers()).toBeGreaterThan(0);
    expect(await serverLines()).toBe(before + 1);
    expect(await db.syncQueue.count()).toBe(1);

    proxy.setMode("pass");
    await triggerUpSync();
    await queueEmpty();

    stop();
    expect(refused).toEqual([]);
    expect(await serverLines()).toBe(before + 1);
  });

  it("a transition the server refuses leaves the queue and restores the server's copy, told in the reader's language", async () => {
    const order = await pulledOrder();
    await store.client.rpc("cancel_order", { p_order_id: order.id, p_reason: "diner left" });
    const refused: string[] = [];
    const stop = onChangeRefused((r) => refused.push(r.message));
    await setLanguage("fr-FR");

    try {
      await api.updateOrderStatus(order.id, "CONFIRMED");
      await queueEmpty();
    } finally {
      stop();
      await setLanguage("en-US");
    }

    expect(await db.orders.get(order.id)).toMatchObject({ status: "CANCELLED", sync_status: "SYNCED" });
    expect(refused).toEqual(["Impossible de passer une commande de ANNULÉE à CONFIRMÉE"]);
  });
});

describe("gateway events against the stack", SLOW, () => {
  let store: TestStore;
  let db: OfflineDatabase;

  beforeAll(async () => {
    store = await createTestStore("live");
  });
  beforeEach(() => {
    quiet();
    db = freshDb();
    useStore(store);
    vi.stubGlobal("WebSocket", NodeWebSocket);
  });
  afterEach(() => {
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("new orders, table changes and service requests land in the local store", async () => {
    const gatewayUrl = stackEnv().VOREL_GATEWAY_URL;
    expect(gatewayUrl).toBeTruthy();
    const stop = startGateway(store.merchantId, gatewayUrl);
    try {
      await vi.waitFor(() => expect(vi.mocked(console.log).mock.calls.some((c) => String(c[0]).includes("authenticated"))).toBe(true), { timeout: 10_000 });
      const tableId = await firstTableId(store.client, store.merchantId);
      const orderId = await createOrder(store, tableId, await plainItemId(store.client, store.merchantId));
      await vi.waitFor(async () => expect((await db.orders.get(orderId))?.order_items).toHaveLength(1), { timeout: 10_000 });
      await vi.waitFor(async () => expect((await db.posTables.get(tableId))?.status).toBeTruthy(), { timeout: 10_000 });

      const { data: token } = await store.client.from("tables").select("qr_code_token").eq("id", tableId).single();
      const env = stackEnv();
      const diner = createBackendClient({ url: env.VOREL_BACKEND_URL, anonKey: env.VOREL_ANON_KEY, storage: memoryStorage() });
      const call = await diner.rpc("diner_call_staff", { p_token: (token as { qr_code_token: string }).qr_code_token, p_request_type: "WATER" });
      expect(call.error).toBeNull();
      await vi.waitFor(async () => expect(await db.serviceRequests.where("merchant_id").equals(store.merchantId).count()).toBe(1), { timeout: 10_000 });
    } finally {
      stop();
    }
  });
});
