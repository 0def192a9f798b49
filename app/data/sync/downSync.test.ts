// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { WireQuery } from "../../core/backend/queryBuilder";
import { backendReachability } from "../../core/backend";
import { FakeBackend } from "../testing/fakeBackend";
import { freshDb } from "../testing/localDb";
import type { OfflineDatabase } from "../store/db";
import { PULL_OVERLAP_MS, PULL_PAGE_SIZE } from "./constants";
import { catchUpRemoteChanges, fetchRemoteChanges, forceSyncBaseData, forceSyncOperationalData } from "./downSync";

const M = "m1";
let db: OfflineDatabase;
let backend: FakeBackend;

beforeEach(() => {
  db = freshDb();
  backend = new FakeBackend().install();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const iso = (ms: number) => new Date(ms).toISOString().replace("Z", "000Z");
const lowerBound = (q: WireQuery) => q.where?.find((w) => w.col === "updated_at" && w.op === "gt")?.value;

describe("fetchRemoteChanges", () => {
  it("runs at most once a minute unless forced", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2026-03-14T10:00:00Z"));
    await fetchRemoteChanges(M);
    const afterFirst = backend.requests.length;
    expect(afterFirst).toBeGreaterThan(0);

    vi.setSystemTime(new Date("2026-03-14T10:00:30Z"));
    await fetchRemoteChanges(M);
    expect(backend.requests.length).toBe(afterFirst);

    await fetchRemoteChanges(M, { force: true });
    expect(backend.requests.length).toBeGreaterThan(afterFirst);
  });

  it("leaves the last complete refresh untouched when a step fails", async () => {
    backend.failWhen = (_path, body) => ((body as WireQuery).table === "orders" ? 500 : null);
    await fetchRemoteChanges(M);
    expect(await db.syncMetadata.get("last_refresh")).toBeUndefined();
  });
});

describe("operational pull", () => {
  it("starts at the 48-hour floor when the bookmark is older, and at the bookmark less the overlap otherwise", async () => {
    const now = Date.now();
    await db.syncMetadata.put({ domain: "orders", last_sync_at: iso(now - 3 * 86_400_000) });
    await db.syncMetadata.put({ domain: "service_requests", last_sync_at: iso(now - 3_600_000) });

    await forceSyncOperationalData(M);

    const orderStart = Date.parse(String(lowerBound(backend.queries("orders")[0]!)));
    expect(Math.abs(orderStart - (now - 48 * 3_600_000))).toBeLessThan(5_000);
    const requestStart = Date.parse(String(lowerBound(backend.queries("service_requests")[0]!)));
    expect(requestStart).toBe(Date.parse(iso(now - 3_600_000)) - PULL_OVERLAP_MS);
  });

  it("pulls again a row committed late with an older updated_at than the bookmark", async () => {
    const t = Date.now() - 60_000;
    backend.tables.orders = [{ id: "b", merchant_id: M, status: "PENDING", updated_at: iso(t + 5_000) }];
    await forceSyncOperationalData(M);
    expect((await db.syncMetadata.get("orders"))?.last_sync_at).toBe(iso(t + 5_000));

    backend.tables.orders.push({ id: "a", merchant_id: M, status: "PENDING", updated_at: iso(t) });
    await forceSyncOperationalData(M);

    expect(await db.orders.get("a")).toBeDefined();
  });

  it("flattens the table number of service requests", async () => {
    backend.tables.tables = [{ id: "t1", merchant_id: M, table_number: "12" }];
    backend.tables.service_requests = [{ id: "s1", merchant_id: M, table_id: "t1", updated_at: iso(Date.now()) }];
    await forceSyncOperationalData(M);
    const stored = await db.serviceRequests.get("s1");
    expect(stored?.table_number).toBe("12");
    expect(stored).not.toHaveProperty("tables");
  });
});

describe("paged pulls", () => {
  const sameTime = "2026-03-14T10:00:00.000000Z";
  const rows = (n: number, at: (i: number) => string) =>
    Array.from({ length: n }, (_, i) => ({ id: `c${String(i).padStart(5, "0")}`, merchant_id: M, updated_at: at(i) }));

  it("walks more rows than one page, including many sharing one updated_at, without exceeding the page size", async () => {
    const n = PULL_PAGE_SIZE * 2 + 10;
    backend.tables.categories = rows(n, (i) => (i < PULL_PAGE_SIZE + 5 ? sameTime : `2026-03-14T10:00:${String(1 + (i % 50)).padStart(2, "0")}.000000Z`));
    await forceSyncBaseData(M);
    expect(await db.categories.count()).toBe(n);
    for (const q of backend.queries("categories")) expect(q.limit).toBeLessThanOrEqual(PULL_PAGE_SIZE);
  });

  it("keeps the bookmark at the last complete page when a later page fails", async () => {
    backend.tables.categories = rows(PULL_PAGE_SIZE + 10, (i) => `2026-03-14T10:${String(Math.floor(i / 60)).padStart(2, "0")}:${String(i % 60).padStart(2, "0")}.000000Z`);
    let pages = 0;
    backend.failWhen = (_path, body) => ((body as WireQuery).table === "categories" && ++pages > 1 ? 500 : null);
    await expect(forceSyncBaseData(M)).rejects.toThrow("fake failure 500");
    const firstPageLast = backend.tables.categories[PULL_PAGE_SIZE - 1]!.updated_at;
    expect((await db.syncMetadata.get("categories"))?.last_sync_at).toBe(firstPageLast);
    expect(await db.categories.count()).toBe(PULL_PAGE_SIZE);
  });
});

describe("a store short of the server's rows", () => {
  const old = "2026-03-14T09:00:00.000000Z";
  const item = (id: string, updated_at: string, extra: Record<string, unknown> = {}) =>
    ({ id, merchant_id: M, is_active: true, deleted_at: null, updated_at, ...extra });

  beforeEach(async () => {
    backend.tables.items = [item("template-1", old), item("template-2", old), item("gone", old, { is_active: false })];
    await forceSyncBaseData(M);
    backend.tables.items.push(item("imported", iso(Date.now())));
  });

  it("gets every live row back after its items were cleared, though their bookmark was moved on again meanwhile", async () => {
    const { clearLocalDomains } = await import("./completeness");
    await clearLocalDomains(["categories", "items"]);
    expect(await db.syncMetadata.get("items")).toBeUndefined();
    // A pull in flight while the store was cleared records how far it got.
    await db.syncMetadata.put({ domain: "items", last_sync_at: iso(Date.now()) });

    await forceSyncBaseData(M);

    expect((await db.items.toArray()).map((r) => r.id).sort()).toEqual(["imported", "template-1", "template-2"]);
  });

  it("stays incremental when it holds every live row", async () => {
    backend.requests = [];
    await forceSyncBaseData(M);
    const pulls = backend.queries("items").filter((q) => q.op === "select");
    expect(pulls.every((q) => lowerBound(q) !== undefined)).toBe(true);
    expect(await db.items.count()).toBe(3);
  });
});

describe("modifier options", () => {
  it("asks for the options of 1,200 groups in three requests of 500, 500 and 200 ids", async () => {
    backend.tables.modifier_groups = Array.from({ length: 1_200 }, (_, i) => ({ id: `g${i}`, merchant_id: M, updated_at: iso(Date.now()) }));
    await forceSyncBaseData(M);
    const sizes = backend.queries("modifier_options").map((q) => (q.where!.find((w) => w.op === "in")!.value as string[]).length);
    expect(sizes.sort()).toEqual([200, 500, 500]);
  });

  it("with a groups bookmark, asks for the options of every group already stored", async () => {
    await db.modifierGroups.bulkPut([{ id: "g1", merchant_id: M }, { id: "g2", merchant_id: M }, { id: "x", merchant_id: "other" }]);
    await db.syncMetadata.put({ domain: "modifier_groups", last_sync_at: iso(Date.now()) });
    await forceSyncBaseData(M);
    const ids = backend.queries("modifier_options").flatMap((q) => q.where!.find((w) => w.op === "in")!.value as string[]);
    expect(ids.sort()).toEqual(["g1", "g2"]);
  });
});

describe("items with their links", () => {
  it("stores each item with its links, and leaves it alone when only their order differs", async () => {
    const at = iso(Date.now());
    backend.tables.items = [{ id: "i1", merchant_id: M, updated_at: at }];
    backend.tables.item_modifier_groups = [
      { item_id: "i1", modifier_group_id: "gb", sort_order: 0 },
      { item_id: "i1", modifier_group_id: "ga", sort_order: 0 },
    ];
    await forceSyncBaseData(M);
    expect((await db.items.get("i1"))?.item_modifier_groups?.map((l) => l.modifier_group_id)).toEqual(["ga", "gb"]);

    backend.tables.item_modifier_groups.reverse();
    const writes = vi.spyOn(db.items, "bulkPut");
    await forceSyncBaseData(M);
    expect(writes).not.toHaveBeenCalled();
  });
});

describe("forced pulls staff asked for", () => {
  it.each([
    ["base data", forceSyncBaseData],
    ["operational data", forceSyncOperationalData],
  ])("report a failed pull of %s to the caller", async (_name, pull) => {
    backend.failWhen = () => 503;
    await expect(pull(M, { fullRefresh: true })).rejects.toBeTruthy();
  });

  it("report being offline as a failure, without a request", async () => {
    backendReachability.unanswered();
    try {
      await expect(forceSyncOperationalData(M)).rejects.toThrow("Offline");
      expect(backend.requests).toHaveLength(0);
    } finally {
      backendReachability.answered();
    }
  });
});

describe("invalidation after a pull", () => {
  const LISTS = ["orders", "tables", "home-stats", "service-requests", "categories", "items", "printers", "modifier-groups"];
  let events: string[];
  const note = (e: Event) => events.push(e.type.replace("invalidate-", ""));
  beforeEach(() => {
    events = [];
    for (const list of LISTS) window.addEventListener(`invalidate-${list}`, note);
  });
  afterEach(() => {
    for (const list of LISTS) window.removeEventListener(`invalidate-${list}`, note);
  });

  it.each([
    ["a complete pull", () => fetchRemoteChanges(M, { force: true })],
    ["a forced operational pull", () => forceSyncOperationalData(M)],
    ["a catch-up", () => catchUpRemoteChanges(M)],
  ])("%s that changed rows tells their lists to reload, once each, and one that changed nothing stays quiet", async (_name, pull) => {
    const at = iso(Date.now() - 1_000);
    backend.tables.orders = Array.from({ length: 3 }, (_, i) => ({ id: `o${i}`, merchant_id: M, status: "PENDING", updated_at: at }));
    backend.tables.service_requests = [{ id: "s1", merchant_id: M, status: "PENDING", updated_at: at }];
    await pull();
    expect(events.sort()).toEqual(["home-stats", "orders", "service-requests"]);

    // The next pull reaches back over the same rows: copies already held are no change.
    events = [];
    await pull();
    expect(events).toEqual([]);

    backend.tables.orders[0] = { ...backend.tables.orders[0]!, status: "CONFIRMED", updated_at: iso(Date.now()) };
    await pull();
    expect(events.sort()).toEqual(["home-stats", "orders"]);
  });

  it("a base pull reloads the lists of the base domains it changed", async () => {
    const at = iso(Date.now());
    backend.tables.categories = [{ id: "c1", merchant_id: M, updated_at: at }];
    backend.tables.modifier_groups = [{ id: "g1", merchant_id: M, updated_at: at }];
    await forceSyncBaseData(M);
    expect(events.sort()).toEqual(["categories", "modifier-groups"]);
  });

  it("still reloads what was merged when a later step of the pull fails", async () => {
    backend.tables.categories = [{ id: "c1", merchant_id: M, updated_at: iso(Date.now()) }];
    backend.failWhen = (_path, body) => ((body as WireQuery).table === "orders" ? 503 : null);
    await fetchRemoteChanges(M);
    expect(events).toEqual(["categories"]);
  });
});

describe("catch-up after missed events", () => {
  it("runs within the throttle, and is not dropped while another pull runs: it waits and pulls after it", async () => {
    await fetchRemoteChanges(M);
    // A pull already past its orders request is held there while an order is committed behind its back.
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    let held = false;
    backend.beforeAnswer = (_path, body) => {
      if ((body as WireQuery).table !== "service_requests" || held) return;
      held = true;
      return gate;
    };
    const running = fetchRemoteChanges(M, { force: true });
    await vi.waitFor(() => expect(held).toBe(true));
    const caughtUp = catchUpRemoteChanges(M);
    const now = iso(Date.now());
    backend.tables.orders = [{ id: "late", merchant_id: M, status: "PENDING", created_at: now, updated_at: now }];
    release();
    await running;
    expect(await db.orders.get("late")).toBeUndefined();

    const { changes, previousRefresh } = await caughtUp;
    expect(changes.newOrders.map((o) => o.id)).toEqual(["late"]);
    expect(previousRefresh).not.toBeNull();
    expect(await db.orders.get("late")).toBeDefined();
  });

  it("reports a failed pull to its caller, so it can try again", async () => {
    backend.failWhen = (_path, body) => ((body as WireQuery).table === "orders" ? 503 : null);
    await expect(catchUpRemoteChanges(M)).rejects.toThrow();
  });
});
