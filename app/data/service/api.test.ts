import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { backendReachability, createBackendClient, memoryStorage, setBackendClient } from "../../core/backend";
import { FakeBackend } from "../testing/fakeBackend";
import { freshDb } from "../testing/localDb";
import type { OfflineDatabase } from "../store/db";
import { stopUpSyncRetry } from "../sync";
import { kitchenPrintEntry, kitchenPrintId } from "../owed/entries";
import { api } from "./api";

let db: OfflineDatabase;
let backend: FakeBackend;
const offline = () => backendReachability.unanswered();

beforeEach(() => {
  db = freshDb();
  backend = new FakeBackend().install();
});
afterEach(() => {
  stopUpSyncRetry();
  vi.unstubAllGlobals();
  backendReachability.answered();
});

describe("orders", () => {
  it("refuses a status change of an order that is not stored locally, without any call", async () => {
    expect(await api.updateOrderStatus("nope", "confirmed")).toEqual({ data: null, error: "Order not found locally" });
    expect(await api.updateOrderStatus("", "confirmed")).toEqual({ data: null, error: "Missing orderId" });
    expect(backend.requests).toHaveLength(0);
    expect(await db.syncQueue.count()).toBe(0);
  });

  it("changes a local order at once and queues the procedure with the upper-cased status", async () => {
    offline();
    await db.orders.put({ id: "o1", merchant_id: "m", status: "PENDING", sync_status: "SYNCED" });
    const { data } = await api.updateOrderStatus("o1", "confirmed");
    expect(data).toMatchObject({ status: "CONFIRMED", sync_status: "PENDING_UPDATE" });
    expect(await db.orders.get("o1")).toMatchObject({ status: "CONFIRMED", sync_status: "PENDING_UPDATE" });
    const [entry] = await db.syncQueue.toArray();
    expect(entry).toMatchObject({ table_name: "update_order_status_safe", action: "RPC_CALL", payload: { p_order_id: "o1", p_status: "CONFIRMED" } });
  });

  describe("a status change that starts a kitchen print", () => {
    const confirm = () => api.updateOrderStatus("o1", "CONFIRMED", { owesKitchenPrint: true });
    const saved = async () => ({
      status: (await db.orders.get("o1"))?.status,
      queued: await db.syncQueue.count(),
      owed: (await api.getOwedPrints("m")).map((o) => `${o.order_id} ${o.merchant_id}`),
    });
    beforeEach(async () => {
      offline();
      await db.orders.put({ id: "o1", merchant_id: "m", status: "PENDING", sync_status: "SYNCED" });
    });

    it("saves the owed print with the change and its queued call", async () => {
      await confirm();
      expect(await saved()).toEqual({ status: "CONFIRMED", queued: 1, owed: ["o1 m"] });
    });

    it.each([
      ["the queued call", () => vi.spyOn(db.syncQueue, "add")],
      ["the owed print", () => vi.spyOn(db.owedWork, "add")],
    ])("keeps nothing when %s cannot be written", async (_part, spy) => {
      spy().mockRejectedValueOnce(new Error("disk full"));
      await expect(confirm()).rejects.toThrow("disk full");
      expect(await saved()).toEqual({ status: "PENDING", queued: 0, owed: [] });
    });

    it("keeps an order's first owed print, and its place in line, when it is owed again", async () => {
      await confirm();
      const first = await db.owedWork.get(kitchenPrintId("o1"));
      await confirm();
      expect(await db.owedWork.toArray()).toEqual([first]);
    });
  });

  it("lists a store's owed prints oldest first, and a resumed print's bookkeeping clears with it", async () => {
    await db.owedWork.bulkAdd([
      kitchenPrintEntry("late", "m", 30, "c3"),
      kitchenPrintEntry("other store", "x", 10, "c4"),
      kitchenPrintEntry("early", "m", 20, "c2"),
    ]);
    expect((await api.getOwedPrints("m")).map((o) => o.order_id)).toEqual(["early", "late"]);
    await api.markOwedPrintSent("early", "p1:1");
    await api.markOwedPrintSent("early", "p1:1");
    await api.rememberOwedRounds("early", [1, 2]);
    expect(await api.getOwedPrint("early")).toMatchObject({ sent: ["p1:1"], rounds: [1, 2] });
    await api.clearOwedPrint("early");
    expect((await api.getOwedPrints("m")).map((o) => o.order_id)).toEqual(["late"]);
  });

  it("queues the printed round when the backend cannot be reached though the machine is online", async () => {
    const unreachable = createBackendClient({
      url: "http://backend.test",
      anonKey: "anon",
      storage: memoryStorage(),
      autoRefreshToken: false,
      fetch: () => Promise.reject(new TypeError("Failed to fetch")),
    });
    setBackendClient(unreachable);
    await db.orders.put({ id: "o1", merchant_id: "m", status: "CONFIRMED", last_printed_round: 1, sync_status: "SYNCED" });
    expect(await api.updateOrderLastPrintedRound("o1", 2)).toEqual({ data: { success: true, queued: true }, error: null });
    // The local copy knows the round at once, so a run before delivery does not print it again.
    expect(await db.orders.get("o1")).toMatchObject({ last_printed_round: 2, sync_status: "PENDING_UPDATE" });
    const [entry] = await db.syncQueue.toArray();
    expect(entry).toMatchObject({ table_name: "update_order_last_printed_round", action: "RPC_CALL", payload: { p_order_id: "o1", p_round: 2 } });
  });

  it("creates a staff order offline as a queued call, with no local order", async () => {
    offline();
    const answer = await api.merchantCreateOrder({ tableId: "t1", items: [{ item_id: "i1", quantity: 2 }] });
    expect(answer).toEqual({ data: { success: true, queued: true, offline: true }, error: null });
    expect(await db.orders.count()).toBe(0);
    expect((await db.syncQueue.toArray())[0]?.payload).toEqual({ p_table_id: "t1", p_items: [{ item_id: "i1", quantity: 2 }], p_kitchen_notes: "" });
  });

  it("queues an unanswered staff order under the key of its attempt, with its context kept off the wire", async () => {
    const keys: (string | null)[] = [];
    setBackendClient(createBackendClient({
      url: "http://backend.test",
      anonKey: "anon",
      storage: memoryStorage(),
      autoRefreshToken: false,
      fetch: (_url, init) => {
        keys.push(new Headers(init?.headers).get("Idempotency-Key"));
        return Promise.reject(new TypeError("Failed to fetch"));
      },
    }));
    const answer = await api.merchantCreateOrder({ tableId: "t1", items: [{ item_id: "i1", quantity: 1 }], context: { lines: ["x"] } });
    expect(answer).toEqual({ data: { success: true, queued: true, offline: true }, error: null });
    const [entry] = await db.syncQueue.toArray();
    expect(keys[0]).toBeTruthy();
    expect(entry).toMatchObject({ id: keys[0], table_name: "merchant_create_order", context: { lines: ["x"] } });
    expect(entry!.payload).not.toHaveProperty("context");
  });

  it("pages local orders newest first, filtered by status and table", async () => {
    await db.orders.bulkPut(
      Array.from({ length: 5 }, (_, i) => ({
        id: `o${i}`, merchant_id: "m", status: i % 2 ? "PENDING" : "COMPLETED", table_id: i < 4 ? "t1" : "t2",
        created_at: `2026-03-14T10:00:0${i}.000000Z`,
      })),
    );
    await db.orders.put({ id: "x", merchant_id: "other", status: "PENDING", created_at: "2026-03-14T11:00:00Z" });
    const ids = async (q: object) => ((await api.getOrders("m", q)).data ?? []).map((o) => o.id);
    expect(await ids({ limit: 2, offset: 1 })).toEqual(["o3", "o2"]);
    expect(await ids({ offset: 3 })).toEqual(["o1", "o0"]);
    expect(await ids({ offset: 9 })).toEqual([]);
    expect(await ids({ status: ["PENDING"] })).toEqual(["o3", "o1"]);
    expect(await ids({ status: "COMPLETED", tableId: "t1" })).toEqual(["o2", "o0"]);
    expect((await api.getOrders(null)).data).toEqual([]);
  });
});

describe("menu reads", () => {
  it("answers an empty list offline without asking the backend", async () => {
    offline();
    expect(await api.getCategories("m")).toEqual([]);
    expect(await api.getModifierGroups("m")).toEqual([]);
    expect(backend.requests).toHaveLength(0);
  });

  it("falls back to the backend when the local table is empty, writing through and sorting", async () => {
    backend.tables.categories = [
      { id: "c2", merchant_id: "m", sort_order: 2 },
      { id: "c1", merchant_id: "m" },
      { id: "c3", merchant_id: "m", sort_order: 1, is_active: false },
    ];
    expect((await api.getCategories("m")).map((c) => c.id)).toEqual(["c1", "c2"]);
    expect(await db.categories.count()).toBe(2);
  });
});

describe("image upload", () => {
  const file = (bytes: number) => new Blob([new Uint8Array(bytes)], { type: "image/jpeg" });
  const full = (extra: string[] = []) => [...Array.from({ length: 200 - extra.length }, (_, i) => `item_${i}`), ...extra];

  it.each([
    ["too large", 1_048_577, [], { error: "Image too large (1.00 MB). Maximum allowed size is 1 MB." }],
    ["quota reached", 10, full(), { error: "Image quota exceeded (max 200 images per merchant)" }],
    ["overwrite at quota", 10, full(["logo_m"]), { url: "http://backend.test/storage/v1/public/merchant-images/m/logo_m" }],
    ["199 pictures with their small copies", 10, Array.from({ length: 199 }, (_, i) => [`item_${i}`, `item_${i}_small`]).flat(), {
      url: "http://backend.test/storage/v1/public/merchant-images/m/logo_m",
    }],
  ])("%s", async (_label, size, existing, expected) => {
    backend.objects["merchant-images/m"] = existing as string[];
    expect(await api.uploadMerchantImage(file(size as number), "logo", "m")).toEqual(expected);
  });
});

describe("store set-up", () => {
  const request = {
    templateId: "t", restaurantType: "Bistro", languageCode: "fr-FR", supportedLanguages: ["fr-FR", "en-US"],
    currencyCode: "EUR", timezone: "Europe/Paris",
  };

  it.each([
    ["an unknown template", { success: false, message: "Template not found" }, "Template not found"],
    ["a user who already has a store", { success: false, message: "User already has a store" }, "User already has a store"],
    ["a refusal without a message", { success: false }, "Store initialisation refused"],
  ])("reports the refusal of %s as an error", async (_case, answer, message) => {
    backend.rpcs.apply_merchant_template = () => answer;
    expect(await api.applyStoreTemplate(request)).toEqual({ data: null, error: { message } });
  });

  it("passes the template to the procedure and answers its result", async () => {
    backend.rpcs.apply_merchant_template = (args) => ({ success: true, merchant_id: "m1", args });
    const { data, error } = await api.applyStoreTemplate(request);
    expect(error).toBeNull();
    expect(data).toMatchObject({
      success: true,
      args: { p_template_id: "t", p_supported_languages: ["fr-FR", "en-US"], p_currency_code: "EUR", p_timezone: "Europe/Paris" },
    });
  });
});

describe("dashboard figures", () => {
  it("takes the backend's counts of the store's business day, and zeros when it cannot give them", async () => {
    backend.rpcs.get_home_counts = () => ({
      success: true, business_date: "2026-03-15", active_tables: 2, total_tables: 9, active_orders: 4, pending_service_requests: 1,
      today: { total: 8, completed: 5, pending: 1, confirmed: 1, cancelled: 1 },
    });
    expect(await api.getHomeStats("m")).toEqual({
      activeTables: 2, totalTables: 9, activeOrders: 4, pendingServiceRequests: 1,
      todayOrders: 8, todayCompletedOrders: 5, todayIncompleteOrders: 2, todayPendingOrders: 1, todayConfirmedOrders: 1,
    });
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    backend.rpcs.get_home_counts = () => ({ success: false, message: "Store not found" });
    expect((await api.getHomeStats("m"))?.todayOrders).toBe(0);
  });
});

describe("table reset", () => {
  it.each([
    [{ success: true, table_id: "t1" }, null],
    [{ success: false, message: "Table not found" }, "Table not found"],
    [{ success: false }, "Table reset refused"],
  ])("answer %j is an error of %j", async (answer, message) => {
    backend.rpcs.reset_table_full = () => answer;
    const { data, error } = await api.resetTable("t1");
    expect(message === null ? error : (error as { message: string }).message).toBe(message);
    expect(data).toEqual(message === null ? answer : null);
  });
});

describe("category order", () => {
  beforeEach(async () => {
    const rows = [{ id: "a", merchant_id: "m", sort_order: 1 }, { id: "b", merchant_id: "m", sort_order: 2 }];
    backend.tables.categories = rows.map((r) => ({ ...r }));
    await db.categories.bulkPut(rows);
  });
  const order = [{ id: "b", sort_order: 1 }, { id: "a", sort_order: 2 }];
  const local = async () => (await db.categories.toArray()).map((c) => `${c.id}${c.sort_order}`).sort();

  it("stores the new positions locally and on the server", async () => {
    expect(await api.updateCategoriesOrder(order)).toEqual({ success: true });
    expect(await local()).toEqual(["a2", "b1"]);
    expect(backend.tables.categories!.map((c) => `${c.id}${c.sort_order}`).sort()).toEqual(["a2", "b1"]);
  });

  it("reports a refused write and puts the server's order back locally", async () => {
    backend.failWhen = (_path, body) => ((body as { op?: string; values?: { sort_order?: number } }).op === "update" &&
      (body as { values: { sort_order: number } }).values.sort_order === 2 ? 500 : null);
    const result = await api.updateCategoriesOrder(order);
    expect(result.success).toBe(false);
    expect(result.error).toMatch(/fake failure 500/);
    expect(await local()).toEqual(["a1", "b1"]);
  });
});
