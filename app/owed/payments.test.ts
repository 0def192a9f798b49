import { beforeEach, describe, expect, it, vi } from "vitest";
import { api } from "../data";
import { paymentEntry } from "../data/owed/entries";
import type { OfflineDatabase } from "../data/store/db";
import { FakeBackend } from "../data/testing/fakeBackend";
import { freshDb } from "../data/testing/localDb";
import type { Printer } from "../printing";
import { owedHandlers } from "./handlers";
import { runOwedPass } from "./pass";

let db: OfflineDatabase;
let backend: FakeBackend;
let runs: number;

const order = { id: "o1", merchant_id: "m", status: "CONFIRMED", paid: false, order_number: "VRL-20260314-0042", table_id: "t1", session_id: "s1" };
const owed = { merchantId: "m", drawer: true, receipt: { order: { ...order, total_amount: 13 }, layout: { paymentMethod: "CASH", tipAmount: 2 } } };

/** A restart's resume pass (nothing held in memory any more), printing into `printed`. */
function deps() {
  const printed: string[] = [];
  const handlers = owedHandlers({
    resumeKitchenPrint: vi.fn(),
    orderNumber: vi.fn(),
    openCashDrawers: vi.fn(async () => (printed.push("drawer"), [])),
    receipts: {
      data: api,
      print: vi.fn(async (o, options) => (printed.push(`receipt ${(options.printer as Printer).name} ${o.total_amount}${options.copy ? " COPY" : ""}`), { success: true })),
      queued: () => {},
    },
  });
  return { resume: () => runOwedPass("m", { list: api.getOwedWork, held: () => false, handlers }), printed };
}

const receipts = (printed: string[]) => ({ printed: printed.length ? { "print_queue.receipts_printed": printed } : {}, waiting: 0 });

beforeEach(async () => {
  db = freshDb();
  backend = new FakeBackend().install();
  runs = 0;
  const answers = new Map<string, unknown>();
  // The backend runs a keyed call once and answers a repeat with the stored answer.
  backend.rpcs.process_order_payment = (_args, headers) => {
    const key = headers.get("Idempotency-Key") ?? "";
    if (!answers.has(key)) {
      runs += 1;
      answers.set(key, { success: true, paid: true, order: { ...order, paid: true, status: "COMPLETED" } });
    }
    return answers.get(key);
  };
  await db.orders.put(order);
  await db.printers.put({ id: "p1", name: "Front", merchant_id: "m", location: "FRONT", is_auto_print: true, is_active: true });
});

describe("payments a crash interrupted", () => {
  it("after the answer: the paid order and its debt were stored together; a restart prints the receipt once, as a copy, and opens the drawer", async () => {
    const answer = await api.processOrderPayment("o1", "CASH", undefined, owed);
    expect(answer.error).toBeNull();
    // The console dies here, before the drawer and the receipt.
    expect(await db.orders.get("o1")).toMatchObject({ paid: true });
    expect(await db.owedWork.toArray()).toMatchObject([{ id: `${answer.owedId}:drawer`, kind: "drawer" }, { id: `${answer.owedId}:receipt`, kind: "receipt" }]);

    const { resume, printed } = deps();
    expect(await resume()).toEqual(receipts(["#0042"]));
    expect(printed).toEqual(["drawer", "receipt Front 13 COPY"]);
    expect(await db.owedWork.count()).toBe(0);
    expect(await resume()).toEqual(receipts([]));
    expect(printed).toHaveLength(2);
  });

  it("before the answer: a restart sends the payment again under its key, recorded once, then owes its receipt", async () => {
    let release = () => {};
    backend.beforeAnswer = () => new Promise<void>((resolve) => (release = resolve));
    void api.processOrderPayment("o1", "CASH", undefined, owed);
    await vi.waitFor(async () => expect(await db.owedWork.toArray()).toMatchObject([{ kind: "payment", state: "sent" }]));
    // The console dies with the call in flight; after the restart the first call lands late as well.
    backend.beforeAnswer = null;
    const { resume, printed } = deps();
    await resume();
    release();
    await vi.waitFor(() => expect(backend.requests.filter((r) => r.path.endsWith("process_order_payment"))).toHaveLength(2));
    expect(runs).toBe(1);
    expect(new Set(backend.requests.map((r) => r.headers.get("Idempotency-Key")).filter(Boolean)).size).toBe(1);
    expect(printed).toEqual(["drawer", "receipt Front 13 COPY"]);
    expect(await db.owedWork.count()).toBe(0);
  });

  it("keeps a payment the backend cannot be reached for, and drops one it refuses", async () => {
    const follow_ups = { receipt: owed.receipt, drawer: true, table: null };
    await db.owedWork.add(paymentEntry("k1", { merchant_id: "m", order_id: "o1", created_at: 1 }, { method: "CASH", args: {}, follow_ups }));
    const { resume, printed } = deps();
    backend.failWhen = () => 503;
    expect(await resume()).toEqual({ printed: {}, waiting: 1 });
    expect(await db.owedWork.toArray()).toMatchObject([{ id: "k1", state: "failed", attempts: 1 }]);

    backend.failWhen = null;
    backend.rpcs.process_order_payment = () => ({ success: false, message: "This order is already paid" });
    expect(await resume()).toEqual({ printed: {}, waiting: 0 });
    expect(await db.owedWork.count()).toBe(0);
    expect(printed).toEqual([]);
  });

  it.each([
    ["the visit is still open: the table is freed", "s1", 1],
    ["another party sits there by now: left alone", "s2", 0],
    ["the visit already ended: left alone", null, 0],
  ])("a paid order's table reset, resumed: %s", async (_case, seated, resets) => {
    backend.tables.tables = [{ id: "t1", merchant_id: "m", current_session_id: seated }];
    backend.rpcs.reset_table_full = () => ({ success: true });
    await api.processOrderPayment("o1", "CASH", undefined, { ...owed, table: { table_id: "t1", session_id: "s1" } });
    expect((await db.owedWork.toArray()).map((e) => e.kind)).toEqual(["drawer", "receipt", "table-reset"]);

    const { resume } = deps();
    await resume();
    expect(backend.requests.filter((r) => r.path.endsWith("reset_table_full"))).toHaveLength(resets);
    expect(await db.owedWork.count()).toBe(0);
  });

  it("owes no table reset for a share that leaves the order unpaid, and keeps one the backend cannot be reached for", async () => {
    backend.rpcs.process_order_payment = () => ({ success: true, paid: false, order: { ...order, paid: false } });
    await api.processOrderPayment("o1", "CASH", undefined, { ...owed, table: { table_id: "t1", session_id: "s1" } });
    expect((await db.owedWork.toArray()).map((e) => e.kind)).toEqual(["drawer", "receipt"]);

    backend.rpcs.process_order_payment = () => ({ success: true, paid: true, order: { ...order, paid: true } });
    await api.processOrderPayment("o1", "CASH", undefined, { ...owed, drawer: false, receipt: null, table: { table_id: "t1", session_id: "s1" } });
    backend.failWhen = (path) => (path === "/db/v1/query" ? 503 : null);
    const { resume } = deps();
    expect((await resume()).waiting).toBe(1);
    expect((await db.owedWork.toArray()).filter((e) => e.kind === "table-reset")).toMatchObject([{ state: "failed", attempts: 1 }]);
  });
});
