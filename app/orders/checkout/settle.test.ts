import { describe, expect, it, vi } from "vitest";
import type { Order } from "../../data";
import type { Amounts } from "./amounts";
import { receiptOf, settlePayment, type PaymentPath, type SettleDeps } from "./settle";

const amounts: Amounts = { base: 1000, taxLines: [], tax: 100, discount: 0, discountCapped: false, total: 1100, tip: 200, due: 1300, lines: [], covers: null, equalPart: null };
const order = { id: "o1", merchant_id: "m1", status: "CONFIRMED", table_id: "t1", order_items: [] } as Order;

function fixture(paid: boolean, failing: string[] = [], payError: unknown = null, shutDrawers: string[] = []) {
  const calls: string[] = [];
  const toasts: string[] = [];
  const deps: SettleDeps = {
    pay: vi.fn(async (id, method, figures, owed) => (
      calls.push(`pay ${id} ${method} ${JSON.stringify(figures)}`),
      payError ? { data: null, error: payError } : { data: { ...order, paid }, error: null, owedId: owed ? "w1" : null })),
    drawerOpened: async (id) => void calls.push(`drawer done ${id}`),
    owedDone: async (id) => void calls.push(`owed done ${id}`),
    receiptPrinters: async () => [{ id: "p1", name: "Front" }, { id: "p2", name: "Bar desk" }],
    printReceipt: vi.fn(async (copy, options) => {
      calls.push(`receipt ${options.printer.name} ${copy.total_amount} tip ${options.tipAmount}`);
      return failing.includes(options.printer.name ?? "") ? { success: false, error: "Connection refused" } : { success: true };
    }),
    openCashDrawers: async () => (calls.push("drawer"), shutDrawers),
    resetTable: async (id) => calls.push(`reset ${id}`),
    invalidate: () => {},
    t: (key) => ({ "checkout.payment_successful": "Payment successful via {method}", "checkout.share_paid": "Share paid via {method}", "checkout.receipt_failed": "Receipt not printed on {name}: {message}", "drawer.failed": "Cash drawer did not open: {error}" })[key] ?? key,
    toast: (message, type) => toasts.push(`${type}: ${message}`),
    navigate: (path) => calls.push(`go ${path}`),
  };
  return { deps, calls, toasts };
}

const request = (path: PaymentPath, tenderedCents = 1300) =>
  ({ path, order, method: "CASH" as const, methodLabel: "Cash", amounts, tenderedCents, merchant: {}, symbol: "$", balanceAfter: null });

describe("settling a payment", () => {
  it.each<[string, PaymentPath, boolean, string[], string[]]>([
    ["the last share: receipts, table reset, leave", "counter", true,
      ['pay o1 CASH {"share":10,"discount":0,"amount":11,"tip":2}', "drawer", "drawer done w1", "receipt Front 13 tip 2", "receipt Bar desk 13 tip 2", "owed done w1", "reset t1", "go /orders"],
      ["success: Payment successful via Cash"]],
    ["a share that leaves some unpaid: its receipt, and the page stays", "counter", false,
      ['pay o1 CASH {"share":10,"discount":0,"amount":11,"tip":2}', "drawer", "drawer done w1", "receipt Front 13 tip 2", "receipt Bar desk 13 tip 2", "owed done w1"],
      ["success: Share paid via Cash"]],
    ["the terminal without a device: no receipt, no reset", "terminal", true,
      ['pay o1 CASH {"share":10,"discount":0,"amount":11,"tip":2}', "go /orders"],
      ["success: checkout.terminal_marked_paid"]],
  ])("%s", async (_case, path, paid, calls, toasts) => {
    const f = fixture(paid);
    await settlePayment(request(path), f.deps);
    expect(f.calls).toEqual(calls);
    expect(f.toasts).toEqual(toasts);
  });

  it("hands the payment call what it will owe, to be kept until done: the receipt and, for cash, the drawer", async () => {
    const f = fixture(true);
    await settlePayment(request("counter"), f.deps);
    expect(vi.mocked(f.deps.pay).mock.calls[0]![3]).toMatchObject({ merchantId: "m1", drawer: true, receipt: { order: { total_amount: 13 }, layout: { tipAmount: 2 } } });
    const terminal = fixture(true);
    await settlePayment(request("terminal"), terminal.deps);
    expect(vi.mocked(terminal.deps.pay).mock.calls[0]![3]).toBeUndefined();
  });

  it("names the printer a receipt failed on after the payment's toast, and the payment stands", async () => {
    const f = fixture(true, ["Bar desk"]);
    expect(await settlePayment(request("counter"), f.deps)).toMatchObject({ paid: true });
    expect(f.toasts).toEqual(["success: Payment successful via Cash", "error: Receipt not printed on Bar desk: Connection refused"]);
    expect(f.calls).toContain("reset t1");
  });

  it("opens no drawer for a card, and says so when a drawer stays shut after cash", async () => {
    const card = fixture(true);
    await settlePayment({ ...request("counter"), method: "CREDIT_CARD" }, card.deps);
    expect(card.calls).not.toContain("drawer");
    const shut = fixture(true, [], null, ["Front: Connection refused"]);
    await settlePayment(request("counter"), shut.deps);
    expect(shut.toasts).toEqual(["success: Payment successful via Cash", "error: Cash drawer did not open: Front: Connection refused"]);
  });

  it.each<[string, PaymentPath, number, unknown, string]>([
    ["too little cash", "counter", 1299, null, "error: checkout.tendered_less_than_total"],
    ["a refused payment shows why", "counter", 1300, "The amount 11 does not match the 12 due", "error: The amount 11 does not match the 12 due"],
    ["a payment refused without a reason", "counter", 1300, { message: "" }, "error: checkout.payment_failed"],
    ["a refused terminal payment shows why", "terminal", 0, { message: "Order not found" }, "error: Order not found"],
  ])("%s records nothing else", async (_case, path, tendered, payError, toast) => {
    const f = fixture(true, [], payError);
    expect(await settlePayment(request(path, tendered), f.deps)).toBeNull();
    expect(f.toasts).toEqual([toast]);
    expect(f.calls.filter((c) => !c.startsWith("pay"))).toEqual([]);
  });

  it("gives a share's receipt its own lines, tax lines, part and balance, and a cash receipt the cash and change", () => {
    const share = { ...amounts, taxLines: [{ name: "Fee", type: "FIXED", value: 2, amount: 0.66 }], equalPart: { index: 1, of: 3 } };
    const { order: printed, layout } = receiptOf({ ...request("counter", 2000), amounts: share, balanceAfter: 2134 });
    expect(printed).toMatchObject({ order_items: [], total_amount: 13 });
    expect(layout).toMatchObject({ taxLines: [{ label: "Fee", amount: 0.66 }], equalShare: { index: 1, of: 3 }, balanceDue: 21.34, tendered: 20, paymentMethod: "CASH" });
    expect(receiptOf({ ...request("counter"), method: "CREDIT_CARD" }).layout).toMatchObject({ tendered: null, balanceDue: null });
  });
});
