import { describe, expect, it, vi } from "vitest";
import type { OwedError, OwedReceipt } from "../data";
import type { Printer, PrintOrder } from "./types";

vi.mock("../data", () => ({ api: {} }));
const { printReceiptOrQueue, resumeReceipt } = await import("./receiptQueue");
type Deps = NonNullable<Parameters<typeof resumeReceipt>[1]>;

const front = (id: string, is_active = true): Printer => ({ id, merchant_id: "m1", name: `Front ${id}`, location: "FRONT", is_active });
const order: PrintOrder = { id: "o1", order_number: "ORD-X7-0042", table_number: 4, total_amount: 13 };

/** An in-memory queue and printers that answer as `answers` says, by printer id. */
function fixture(answers: Record<string, "ok" | "refuse" | "throw">, printers: Printer[] = [front("p1"), front("p2")]) {
  const queue = new Map<string, OwedReceipt>();
  const printed: string[] = [];
  const deps: Deps = {
    data: {
      getPrinters: async () => printers,
      queueFailedReceipt: async (receipt) => {
        const id = `r${queue.size + 1}`;
        queue.set(id, {
          id, kind: "receipt", merchant_id: receipt.merchant_id, order_id: receipt.order_id, created_at: 0, attempts: 1, last_error: receipt.failure, state: "failed",
          payload: { printer_id: receipt.printer_id, order: receipt.order, layout: receipt.layout, order_number: (receipt.order as PrintOrder).order_number ?? null, table_number: String((receipt.order as PrintOrder).table_number) },
        });
        return id;
      },
      recordOwedFailure: async (id: string, error: OwedError) => void queue.set(id, { ...queue.get(id)!, last_error: error, attempts: queue.get(id)!.attempts + 1 }),
      clearOwedWork: async (id: string) => void queue.delete(id),
    } as Deps["data"],
    print: async (copy, options) => {
      const answer = answers[(options.printer as Printer).id];
      if (answer === "throw") throw new Error("socket hung up");
      if (answer === "refuse") return { success: false, error: "Connection refused" };
      printed.push(`${(options.printer as Printer).id} ${copy.order_number} ${options.printedAt} tip ${options.tipAmount}`);
      return { success: true };
    },
    queued: vi.fn(),
  };
  /** Tries every waiting receipt once, oldest first, as a resume pass would. */
  const retryAll = async () => {
    const pass = { printed: [] as string[], waiting: 0 };
    for (const receipt of [...queue.values()]) {
      const done = await resumeReceipt(receipt, deps);
      if (done) pass.printed.push(done);
      else pass.waiting += 1;
    }
    return pass;
  };
  return { deps, queue, printed, retryAll };
}

describe("receipts a printer refuses", () => {
  it.each([
    ["printed at once: nothing queued", "ok", null],
    ["refused: queued with the printer's message", "refuse", "Connection refused"],
    ["thrown: queued with the error", "throw", "socket hung up"],
  ] as const)("%s", async (_, answer, queuedError) => {
    const { deps, queue } = fixture({ p1: answer });
    await printReceiptOrQueue(order, { printer: front("p1"), merchant: {}, tipAmount: 2, printedAt: "at payment" }, deps);
    expect([...queue.values()].map((r) => [r.order_id, r.payload.table_number, r.payload.printer_id, r.last_error?.error, (r.payload.layout as { printedAt: string }).printedAt])).toEqual(
      queuedError ? [["o1", "4", "p1", queuedError, "at payment"]] : [],
    );
    expect(deps.queued).toHaveBeenCalledTimes(queuedError ? 1 : 0);
  });

  it("retries each waiting receipt once: the same paper when its printer answers, a new failure when not", async () => {
    const answers: Record<string, "ok" | "refuse"> = { p1: "refuse", p2: "refuse", gone: "refuse" };
    const { deps, queue, printed, retryAll } = fixture(answers, [front("p1"), front("p2"), front("gone", false)]);
    await printReceiptOrQueue(order, { printer: front("p1"), merchant: {}, tipAmount: 2, printedAt: "12:01" }, deps);
    await printReceiptOrQueue({ ...order, id: "o2", order_number: "ORD-X7-0043" }, { printer: front("p2"), merchant: {}, printedAt: "12:02" }, deps);
    await printReceiptOrQueue({ ...order, id: "o3", order_number: "ORD-X7-0044" }, { printer: front("gone"), merchant: {}, printedAt: "12:03" }, deps);

    answers.p1 = "ok";
    expect(await retryAll()).toEqual({ printed: ["#0042"], waiting: 2 });
    expect(printed).toEqual(["p1 ORD-X7-0042 12:01 tip 2"]);
    expect([...queue.values()].map((r) => [r.order_id, r.last_error?.error, r.attempts])).toEqual([
      ["o2", "Connection refused", 2],
      ["o3", "Printer removed or switched off in the printer settings", 2],
    ]);
  });
});
