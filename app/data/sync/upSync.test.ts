import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { backendReachability } from "../../core/backend";
import { FakeBackend } from "../testing/fakeBackend";
import { freshDb } from "../testing/localDb";
import { OfflineDatabase, setDb } from "../store/db";
import { kitchenPrintId } from "../owed/entries";
import { onChangeRefused, type RefusedChange } from "./notices";
import { queueRpcCall, saveLocalItem, stopUpSyncRetry, triggerUpSync } from "./upSync";

const M = "m1";
let db: OfflineDatabase;
let backend: FakeBackend;

beforeEach(() => {
  db = freshDb();
  backend = new FakeBackend().install();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});
afterEach(() => {
  stopUpSyncRetry();
  vi.restoreAllMocks();
});

/** Queues while a run is held off, so the test decides when delivery happens. */
async function queueQuietly(calls: [string, Record<string, unknown>][]) {
  backendReachability.unanswered();
  for (const [name, args] of calls) await queueRpcCall(name, args);
  backendReachability.answered();
}

const rpcCalls = () => backend.requests.filter((r) => r.path.startsWith("/db/v1/rpc/"));

describe("up-sync queue", () => {
  it("delivers in order and stops at a failing entry, keeping it and those behind it", async () => {
    const seen: string[] = [];
    backend.rpcs.step = (args) => {
      seen.push(String(args.n));
      return args.n === 2 ? new Response(JSON.stringify({ error: { message: "boom" } }), { status: 500 }) : { success: true };
    };
    await queueQuietly([["step", { n: 1 }], ["step", { n: 2 }], ["step", { n: 3 }]]);

    await triggerUpSync();

    expect(seen).toEqual(["1", "2"]);
    const left = await db.syncQueue.orderBy("created_at").toArray();
    expect(left.map((e) => [e.payload.n, e.retry_count])).toEqual([[2, 1], [3, 0]]);
  });

  it("delivers while the system's network flag says offline, since the backend answers (a loopback-only machine)", async () => {
    backend.rpcs.step = () => ({ success: true });
    await queueQuietly([["step", { n: 1 }]]);
    vi.stubGlobal("navigator", { onLine: false });
    try {
      await triggerUpSync();
    } finally {
      vi.unstubAllGlobals();
    }
    expect(rpcCalls()).toHaveLength(1);
    expect(await db.syncQueue.count()).toBe(0);
  });

  it("sends each entry's id as Idempotency-Key, the same on every retry", async () => {
    let attempts = 0;
    backend.rpcs.step = () => (++attempts === 1 ? new Response("{}", { status: 503 }) : { success: true });
    await queueQuietly([["step", { n: 1 }]]);
    const [entry] = await db.syncQueue.toArray();

    await triggerUpSync();
    await triggerUpSync();

    expect(rpcCalls().map((r) => r.headers.get("Idempotency-Key"))).toEqual([entry!.id, entry!.id]);
    expect(await db.syncQueue.count()).toBe(0);
  });

  it("treats a refused procedure as delivered: drops the entry, restores the server copy, tells staff", async () => {
    const serverCopy = { id: "o1", merchant_id: M, status: "COMPLETED", order_number: "A-7", updated_at: "2026-03-14T10:00:00.000000Z" };
    backend.tables.orders = [serverCopy];
    backend.rpcs.update_order_status_safe = () => ({ success: false, message: "Illegal transition" });
    backend.rpcs.after = () => ({ success: true });
    await db.orders.put({ ...serverCopy, status: "PENDING", updated_at: "2026-03-14T10:00:09.000Z", sync_status: "PENDING_UPDATE" });
    const refused: RefusedChange[] = [];
    const stop = onChangeRefused((r) => refused.push(r));

    await queueQuietly([["update_order_status_safe", { p_order_id: "o1", p_status: "PENDING" }], ["after", {}]]);
    await triggerUpSync();
    stop();

    expect(await db.syncQueue.count()).toBe(0);
    expect(await db.orders.get("o1")).toMatchObject({ status: "COMPLETED", sync_status: "SYNCED" });
    expect(refused).toHaveLength(1);
    expect(refused[0]).toMatchObject({ message: "Illegal transition" });
    expect(refused[0]!.change).toContain("#A-7");
  });

  it("keeps a refused entry when the server copy cannot be read, so the refusal is never half applied", async () => {
    backend.rpcs.update_order_status_safe = () => ({ success: false, message: "no" });
    backend.failWhen = (path) => (path === "/db/v1/query" ? 503 : null);
    await db.orders.put({ id: "o1", merchant_id: M, status: "CONFIRMED", sync_status: "PENDING_UPDATE" });
    await queueQuietly([["update_order_status_safe", { p_order_id: "o1", p_status: "CONFIRMED" }]]);

    await triggerUpSync();

    expect(await db.syncQueue.count()).toBe(1);
    expect((await db.orders.get("o1"))?.sync_status).toBe("PENDING_UPDATE");
  });

  it("records a queued staff order's kitchen print as owed once the server has created the order", async () => {
    backend.rpcs.merchant_create_order = () => ({ success: true, order_id: "o9", order_number: "A-9" });
    backendReachability.unanswered();
    await queueRpcCall("merchant_create_order", { p_table_id: "t1", p_items: [] }, undefined, { owesKitchenPrint: M });
    backendReachability.answered();

    await triggerUpSync();

    expect(await db.syncQueue.count()).toBe(0);
    expect(await db.owedWork.get(kitchenPrintId("o9"))).toMatchObject({ order_id: "o9", merchant_id: M, payload: { sent: [] } });
  });

  it("keeps creation order across a restart, even for entries made in one millisecond", async () => {
    vi.spyOn(Date, "now").mockReturnValue(1_700_000_000_000);
    await queueQuietly(Array.from({ length: 5 }, (_, n) => ["step", { n }] as [string, Record<string, unknown>]));
    vi.mocked(Date.now).mockRestore();
    db.close();
    setDb(new OfflineDatabase());
    const seen: number[] = [];
    backend.rpcs.step = (args) => (seen.push(Number(args.n)), { success: true });

    await triggerUpSync();

    expect(seen).toEqual([0, 1, 2, 3, 4]);
  });

  it("retries a failed run on its own with growing delays", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const settle = async () => {
      for (let i = 0; i < 30; i++) await new Promise((resolve) => setImmediate(resolve));
    };
    try {
      let calls = 0;
      backend.rpcs.step = () => (++calls < 3 ? new Response("{}", { status: 502 }) : { success: true });
      await queueQuietly([["step", {}]]);
      await triggerUpSync();
      expect(calls).toBe(1);
      const steps: [number, number][] = [[1_000, 2], [1_999, 2], [1, 3]];
      for (const [ms, expected] of steps) {
        await vi.advanceTimersByTimeAsync(ms);
        await settle();
        expect(calls).toBe(expected);
      }
      expect(await db.syncQueue.count()).toBe(0);
    } finally {
      vi.useRealTimers();
    }
  });

  it("writes a local change with its queue entry atomically and marks the order synced once delivered", async () => {
    backend.tables.orders = [{ id: "o9", merchant_id: M, status: "PENDING" }];
    await saveLocalItem("orders", "orders", { id: "o9", merchant_id: M, status: "CONFIRMED", session_id: "s", order_items: [] }, "UPDATE");
    await vi.waitFor(async () => expect(await db.syncQueue.count()).toBe(0));

    const update = backend.queries("orders").find((q) => q.op === "update")!;
    expect(update.values).toEqual({ merchant_id: M, status: "CONFIRMED" });
    expect((await db.orders.get("o9"))?.sync_status).toBe("SYNCED");
  });

  it("asks for strict durability on every transaction that writes the queue", async () => {
    const seen: [string[], IDBTransactionMode, unknown][] = [];
    const proto = (await import("fake-indexeddb")).IDBDatabase.prototype;
    const original = proto.transaction;
    vi.spyOn(proto, "transaction").mockImplementation(function (
      this: IDBDatabase, stores: string | string[], mode?: IDBTransactionMode, options?: IDBTransactionOptions,
    ) {
      seen.push([([] as string[]).concat(stores), mode ?? "readonly", options]);
      return original.call(this, stores, mode, options);
    } as typeof original);
    backend.rpcs.step = () => ({ success: true });

    await queueQuietly([["step", {}]]);
    await triggerUpSync();

    const queueWrites = seen.filter(([stores, mode]) => mode === "readwrite" && stores.includes("syncQueue"));
    expect(queueWrites.length).toBeGreaterThanOrEqual(2);
    for (const [, , options] of queueWrites) expect(options).toMatchObject({ durability: "strict" });
    const otherWrites = seen.filter(([stores, mode]) => mode === "readwrite" && !stores.includes("syncQueue"));
    for (const [, , options] of otherWrites) expect(options).not.toMatchObject({ durability: "strict" });
  });
});
