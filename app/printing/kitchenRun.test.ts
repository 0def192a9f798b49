import { afterEach, describe, expect, it, vi } from "vitest";
import { runKitchenPrint, type KitchenRunData } from "./kitchenRun";
import { installFakeShell } from "./testSupport";
import type { Printer, PrintOrder } from "./types";

afterEach(() => vi.unstubAllGlobals());

const printer = (id: string, fields: Partial<Printer>): Printer => ({
  id,
  name: id,
  location: "KITCHEN",
  connection_type: "NETWORK",
  ip_address: `10.0.0.${id.charCodeAt(0) - 64}`,
  port: "9100",
  is_auto_print: true,
  is_active: true,
  ...fields,
});

const threeRounds: PrintOrder = {
  id: "o1",
  order_number: "ORD-X7-0042",
  table_number: "5",
  last_printed_round: 1,
  order_items: [1, 2, 3, 3].map((round, i) => ({ submission_round: round, quantity: 1, item_name: `Dish ${i}` })),
};

/** A data service whose backend holds `order`, with the given printers and a record of the rounds stored. */
function fakeData(order: PrintOrder | null, printers: Printer[], remote: "ok" | "error" | "throw" = "ok") {
  const recorded: [string, number][] = [];
  const data: KitchenRunData = {
    fetchOrder: async () => {
      if (remote === "throw") throw new Error("offline");
      return remote === "ok" ? { data: order, error: null } : { data: null, error: { message: "boom" } };
    },
    getLocalOrder: async (id) => (remote !== "ok" && order?.id === id ? order : undefined),
    getPrinters: async () => printers,
    updateOrderLastPrintedRound: async (id, round) => recorded.push([id, round]),
  };
  return { data, recorded };
}

/** "printer ip / round" of every ticket the shell was asked to print. */
const tickets = (calls: ReturnType<typeof installFakeShell>) =>
  calls.map((c) => `${c.args.ip} ${/\[ ROUND (\d+) \]/.exec(String(c.args.content))?.[1]}`);

describe("kitchen run", () => {
  it("prints each new round on each auto printer in order and records the highest", async () => {
    const calls = installFakeShell();
    const { data, recorded } = fakeData(threeRounds, [printer("A", {}), printer("B", {})]);
    const result = await runKitchenPrint("o1", { merchantId: "m1" }, data);
    expect(result).toEqual({ success: true, printedRounds: [2, 3] });
    expect(tickets(calls)).toEqual(["10.0.0.1 2", "10.0.0.1 3", "10.0.0.2 2", "10.0.0.2 3"]);
    expect(recorded).toEqual([["o1", 3]]);
  });

  it("keeps printing after a failed printer but records nothing", async () => {
    const calls = installFakeShell({ "Missing Printer": "Failed to open printer 'Missing Printer'" });
    const usb = printer("B", { connection_type: "USB", usb_system_name: "Missing Printer" });
    const { data, recorded } = fakeData(threeRounds, [usb, printer("A", {})]);
    const result = await runKitchenPrint("o1", { merchantId: "m1" }, data);
    expect(result).toEqual({ success: false, printedRounds: [2, 3], error: "Some printers failed" });
    expect(calls).toHaveLength(4);
    expect(recorded).toEqual([]);
  });

  it.each([
    ["automatic", true, ["KITCHEN auto", "BAR auto", "DESSERT auto"]],
    ["manual", false, ["KITCHEN auto", "BAR manual", "BAR auto", "DESSERT auto"]],
  ])("selects kitchen-type printers for a %s run", async (_kind, isAuto, expected) => {
    const calls = installFakeShell();
    const candidates: [string, Partial<Printer>][] = [
      ["KITCHEN auto", {}],
      ["BAR manual", { location: "BAR", is_auto_print: false }],
      ["BAR auto", { location: "BAR" }],
      ["DESSERT auto", { location: "DESSERT" }],
      ["FRONT auto", { location: "FRONT" }],
      ["general", { location: "" }],
      ["deleted", { is_active: false }],
      ["unknown activity", { is_active: null }],
    ];
    const printers = candidates.map(([name, fields], i) => printer(name, { ip_address: `10.0.1.${i}`, ...fields }));
    const { data } = fakeData({ ...threeRounds, last_printed_round: 2 }, printers);
    await runKitchenPrint("o1", { merchantId: "m1", isAuto }, data);
    const names = calls.map((c) => /Printer: (.*)\n/.exec(String(c.args.content))?.[1]);
    expect(names).toEqual(expected);
  });

  it("falls back to the local copy when the backend read fails or throws", async () => {
    for (const remote of ["error", "throw"] as const) {
      const calls = installFakeShell();
      const { data } = fakeData(threeRounds, [printer("A", {})], remote);
      expect(await runKitchenPrint("o1", { merchantId: "m1" }, data)).toMatchObject({ success: true });
      expect(calls).toHaveLength(2);
    }
  });

  it.each([
    ["no order id", null, "m1", threeRounds, [printer("A", {})], { success: false, error: "Missing orderId or merchantId" }],
    ["no merchant", "o1", null, threeRounds, [printer("A", {})], { success: false, error: "Missing orderId or merchantId" }],
    ["an unknown order", "o2", "m1", null, [printer("A", {})], { success: false, error: "Order not found" }],
    ["only front printers", "o1", "m1", threeRounds, [printer("F", { location: "FRONT" })], { success: false, error: "No active kitchen/bar printers configured" }],
    ["every round printed", "o1", "m1", { ...threeRounds, last_printed_round: 3 }, [], { success: true, printedRounds: [] }],
    ["no lines", "o1", "m1", { ...threeRounds, order_items: [] }, [], { success: true, printedRounds: [] }],
  ])("answers %s without printing", async (_case, orderId, merchantId, order, printers, expected) => {
    const calls = installFakeShell();
    const { data, recorded } = fakeData(order, printers);
    expect(await runKitchenPrint(orderId, { merchantId }, data)).toMatchObject(expected);
    expect(calls).toEqual([]);
    expect(recorded).toEqual([]);
  });

  it("answers without a data service", async () => {
    expect(await runKitchenPrint("o1", { merchantId: "m1" }, null)).toMatchObject({ error: "API not available" });
  });
});
