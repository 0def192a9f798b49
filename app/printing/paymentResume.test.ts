import { beforeEach, describe, expect, it, vi } from "vitest";
import { api } from "../data";
import type { OfflineDatabase } from "../data/store/db";
import { FakeBackend } from "../data/testing/fakeBackend";
import { freshDb } from "../data/testing/localDb";
import { resumeOwedPayments, type PaymentResumeDeps } from "./paymentResume";

let db: OfflineDatabase;
let backend: FakeBackend;
let runs: number;

const order = { id: "o1", merchant_id: "m", status: "CONFIRMED", paid: false, order_number: "VRL-20260314-0042" };
const owed = { merchantId: "m", drawer: true, receipt: { order: { ...order, total_amount: 13 }, layout: { paymentMethod: "CASH", tipAmount: 2 } } };

function deps() {
  const printed: string[] = [];
  const resume: PaymentResumeDeps = {
    data: api,
    openCashDrawers: vi.fn(async () => (printed.push("drawer"), [])),
    printReceipt: vi.fn(async (o, options) => (printed.push(`receipt ${options.printer.name} ${o.total_amount}${options.copy ? " COPY" : ""}`), { success: true })),
  };
  return { resume, printed };
}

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
    expect(await db.owedPayments.toArray()).toMatchObject([{ id: answer.owedId, state: "RECORDED", drawer: true }]);

    const { resume, printed } = deps();
    expect(await resumeOwedPayments("m", resume)).toEqual({ printed: ["#0042"], waiting: 0 });
    expect(printed).toEqual(["drawer", "receipt Front 13 COPY"]);
    expect(await db.owedPayments.count()).toBe(0);
    expect(await resumeOwedPayments("m", resume)).toEqual({ printed: [], waiting: 0 });
    expect(printed).toHaveLength(2);
  });

  it("before the answer: a restart sends the payment again under its key, recorded once, then owes its receipt", async () => {
    let release = () => {};
    backend.beforeAnswer = () => new Promise<void>((resolve) => (release = resolve));
    void api.processOrderPayment("o1", "CASH", undefined, owed);
    await vi.waitFor(async () => expect(await db.owedPayments.toArray()).toMatchObject([{ state: "SENT" }]));
    // The console dies with the call in flight; after the restart the first call lands late as well.
    backend.beforeAnswer = null;
    const { resume, printed } = deps();
    await resumeOwedPayments("m", resume);
    release();
    await vi.waitFor(() => expect(backend.requests.filter((r) => r.path.endsWith("process_order_payment"))).toHaveLength(2));
    expect(runs).toBe(1);
    expect(new Set(backend.requests.map((r) => r.headers.get("Idempotency-Key")).filter(Boolean)).size).toBe(1);
    expect(printed).toEqual(["drawer", "receipt Front 13 COPY"]);
    expect(await db.owedPayments.count()).toBe(0);
  });

  it("keeps a payment the backend cannot be reached for, and drops one it refuses", async () => {
    await db.owedPayments.add({ id: "k1", merchant_id: "m", order_id: "o1", created_at: 1, state: "SENT", method: "CASH", args: {}, receipt: owed.receipt, drawer: true });
    const { resume, printed } = deps();
    backend.failWhen = () => 503;
    expect(await resumeOwedPayments("m", resume)).toEqual({ printed: [], waiting: 1 });
    expect(await db.owedPayments.count()).toBe(1);

    backend.failWhen = null;
    backend.rpcs.process_order_payment = () => ({ success: false, message: "This order is already paid" });
    expect(await resumeOwedPayments("m", resume)).toEqual({ printed: [], waiting: 0 });
    expect(await db.owedPayments.count()).toBe(0);
    expect(printed).toEqual([]);
  });
});
