import { afterEach, describe, expect, it, vi } from "vitest";
import { runKitchenPrint, type KitchenRunData, type OwedPrintBook, type OwedPrintState, type RunFailure } from "./kitchenRun";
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

/**
 * Owed-print bookkeeping in memory, with the server's answer to a claim; `log` keeps what happened to
 * the record and the claims, in order, next to the data service's recorded rounds.
 */
function fakeBook(data: KitchenRunData, owed: OwedPrintState | undefined, claim: "won" | "lost" | "undecided" = "won") {
  const log: string[] = [];
  let record: (OwedPrintState & { failures?: RunFailure[] }) | undefined = owed && { ...owed, sent: [...owed.sent] };
  const book: OwedPrintBook = {
    get: async () => record && { ...record, sent: [...record.sent] },
    remember: async (_id, rounds) => void (record && (record.rounds = rounds), log.push(`remember ${rounds}`)),
    markSent: async (_id, ticket) => void record?.sent.push(ticket),
    clear: async () => void ((record = undefined), log.push("clear")),
    failed: async (_id, failures) => void (record && Object.assign(record, { failures })),
    claim: async (_id, round, claimId) => (log.push(`claim ${round} as ${claimId}`), claim),
  };
  const recordRound = data.updateOrderLastPrintedRound;
  data.updateOrderLastPrintedRound = async (id, round) => (log.push(`record ${round}`), recordRound(id, round));
  data.owed = book;
  return { log, record: () => record };
}

const owedSince = (sent: string[] = [], rounds?: number[]): OwedPrintState => ({ claim_id: "claim-1", sent, rounds });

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

  it("runs one kitchen run of an order at a time, so a double confirm prints each round once", async () => {
    const calls = installFakeShell();
    const order = { ...threeRounds };
    const { data, recorded } = fakeData(order, [printer("A", {})]);
    const record = data.updateOrderLastPrintedRound;
    data.updateOrderLastPrintedRound = async (id, round) => ((order.last_printed_round = round), record(id, round));
    const [first, second] = await Promise.all([1, 2].map(() => runKitchenPrint("o1", { merchantId: "m1" }, data)));
    expect(first).toEqual({ success: true, printedRounds: [2, 3] });
    expect(second).toEqual({ success: true, printedRounds: [] });
    expect(tickets(calls)).toEqual(["10.0.0.1 2", "10.0.0.1 3"]);
    expect(recorded).toEqual([["o1", 3]]);
  });

  it("clears an owed print only after its rounds are recorded, and keeps it while a printer fails", async () => {
    installFakeShell({ "10.0.0.2:9100": "connection refused" });
    const { data } = fakeData(threeRounds, [printer("A", {}), printer("B", {})]);
    const book = fakeBook(data, owedSince());
    expect(await runKitchenPrint("o1", { merchantId: "m1" }, data)).toMatchObject({ success: false });
    expect(book.record()).toMatchObject({ sent: ["A:2", "A:3"], failures: [{ printer_id: "B", printer_name: "B", error: "connection refused" }] });

    const calls = installFakeShell();
    expect(await runKitchenPrint("o1", { merchantId: "m1", resumed: true }, data)).toEqual({ success: true, printedRounds: [2, 3] });
    // The retry sends only what printer B is missing.
    expect(tickets(calls)).toEqual(["10.0.0.2 2", "10.0.0.2 3"]);
    expect(book.log).toEqual(["remember 2,3", "claim 3 as claim-1", "record 3", "clear"]);
    expect(book.record()).toBeUndefined();
  });

  it("sends a station printer's owed tickets to the printer staff chose instead, counting them as its own", async () => {
    const calls = installFakeShell();
    const { data } = fakeData(threeRounds, [printer("A", {}), printer("B", {}), printer("C", { is_auto_print: false })]);
    const book = fakeBook(data, { ...owedSince(["A:2", "A:3"], [2, 3]), redirects: { B: "C" } });
    expect(await runKitchenPrint("o1", { merchantId: "m1", resumed: true }, data)).toEqual({ success: true, printedRounds: [2, 3] });
    expect(tickets(calls)).toEqual(["10.0.0.3 2", "10.0.0.3 3"]);
    expect(book.record()).toBeUndefined();
  });

  it.each([
    ["won", ["10.0.0.1 2", "10.0.0.1 3"], ["remember 2,3", "claim 3 as claim-1", "record 3", "clear"]],
    ["undecided", ["10.0.0.1 2", "10.0.0.1 3"], ["remember 2,3", "claim 3 as claim-1", "record 3", "clear"]],
    ["lost", [], ["remember 2,3", "claim 3 as claim-1", "clear"]],
  ] as const)("a resumed print the server answers %s for", async (claim, printed, log) => {
    const calls = installFakeShell();
    const { data } = fakeData(threeRounds, [printer("A", {})]);
    const book = fakeBook(data, owedSince(), claim);
    await runKitchenPrint("o1", { merchantId: "m1", resumed: true }, data);
    expect(tickets(calls)).toEqual(printed);
    expect(calls.every((c) => String(c.args.content).includes("RESUMED\n"))).toBe(true);
    expect(book.log).toEqual(log);
  });

  it("a resumed print keeps the rounds it claimed though the server already counts them as printed", async () => {
    const calls = installFakeShell();
    const { data } = fakeData({ ...threeRounds, last_printed_round: 3 }, [printer("A", {})]);
    const book = fakeBook(data, owedSince(["A:2"], [2, 3]));
    expect(await runKitchenPrint("o1", { merchantId: "m1", resumed: true }, data)).toEqual({ success: true, printedRounds: [2, 3] });
    expect(tickets(calls)).toEqual(["10.0.0.1 3"]);
    expect(book.log).toEqual(["claim 3 as claim-1", "record 3", "clear"]);
  });

  it.each([
    ["an order cancelled meanwhile", "CANCELLED", owedSince(), ["clear"]],
    ["a print another run settled meanwhile", "CONFIRMED", undefined, []],
  ])("prints nothing for a resumed print of %s", async (_case, status, owed, log) => {
    const calls = installFakeShell();
    const { data } = fakeData({ ...threeRounds, status }, [printer("A", {})]);
    const book = fakeBook(data, owed);
    expect(await runKitchenPrint("o1", { merchantId: "m1", resumed: true }, data)).toEqual({ success: true, printedRounds: [] });
    expect(calls).toEqual([]);
    expect(book.log).toEqual(log);
  });

  it("answers without a data service", async () => {
    expect(await runKitchenPrint("o1", { merchantId: "m1" }, null)).toMatchObject({ error: "API not available" });
  });
});

describe("kitchen run by station", () => {
  const line = (item_name: string, station_id: string | null, station_name: string | null = station_id && station_id.toUpperCase()) =>
    ({ submission_round: 1, quantity: 1, item_name, station_id, station_name });
  const round: PrintOrder = { id: "o1", order_number: "ORD-X7-0042", table_number: "5", last_printed_round: 0,
    order_items: [line("Lager", "bar"), line("Soup", "kitchen"), line("Steak", "kitchen"), line("Bread", null)] };
  const kitchen = printer("K", { station_id: "kitchen" });
  const bar = printer("B", { location: "BAR", station_id: "bar" });
  /** "printer: station heading / dishes" of every ticket sent. */
  const sent = (calls: ReturnType<typeof installFakeShell>) => calls.map((c) => {
    const content = String(c.args.content);
    const station = /STATION: (.*)\n/.exec(content)?.[1] ?? "-";
    const dishes = [...content.matchAll(/1 x (.*)\n/g)].map((m) => m[1]).join("+");
    return `${/Printer: (.*)\n/.exec(content)?.[1]}: ${station} ${dishes}`;
  });

  it.each([
    ["a store without stations: every printer has the whole round, with no station named",
      { ...round, order_items: round.order_items!.map((l) => ({ ...l, station_id: null, station_name: null })) },
      [printer("A", {}), printer("B", { location: "BAR" })], ["A: - Lager+Soup+Steak+Bread", "B: - Lager+Soup+Steak+Bread"]],
    ["each station to its own printer; lines of no station to every printer, as no printer serves them",
      round, [kitchen, bar], ["K: KITCHEN Soup+Steak", "K: - Bread", "B: BAR Lager", "B: - Bread"]],
    ["a printer of no station takes every station's ticket",
      round, [kitchen, printer("E", { name: "Expo" })],
      ["K: KITCHEN Soup+Steak", "Expo: BAR Lager", "Expo: KITCHEN Soup+Steak", "Expo: - Bread"]],
    ["a station whose printer does not print automatically goes to the others",
      round, [kitchen, { ...bar, is_auto_print: false }], ["K: BAR Lager", "K: KITCHEN Soup+Steak", "K: - Bread"]],
  ])("%s", async (_case, order, printers, expected) => {
    const calls = installFakeShell();
    const { data, recorded } = fakeData(order, printers);
    expect(await runKitchenPrint("o1", { merchantId: "m1" }, data)).toEqual({ success: true, printedRounds: [1] });
    expect(sent(calls)).toEqual(expected);
    expect(recorded).toEqual([["o1", 1]]);
  });

  const twoStations: PrintOrder = { ...round, order_items: round.order_items!.slice(0, 2) };

  it("records the round only once the bar's ticket came out too, and a retry prints only the bar's", async () => {
    installFakeShell({ "10.0.0.2:9100": "connection refused" });
    const { data } = fakeData(twoStations, [bar, kitchen]);
    const book = fakeBook(data, owedSince());
    expect(await runKitchenPrint("o1", { merchantId: "m1" }, data)).toMatchObject({ success: false, error: "Some printers failed" });
    expect(book.log).toEqual([]);
    expect(book.record()).toMatchObject({ sent: ["K:1:kitchen"], failures: [{ printer_id: "B" }] });

    const calls = installFakeShell();
    expect(await runKitchenPrint("o1", { merchantId: "m1", resumed: true }, data)).toEqual({ success: true, printedRounds: [1] });
    expect(sent(calls)).toEqual(["B: BAR Lager"]);
    expect(book.log).toEqual(["remember 1", "claim 1 as claim-1", "record 1", "clear"]);
  });

  it("a console stopped between two stations' tickets prints only the missing one when it is back", async () => {
    const first = installFakeShell();
    const { data } = fakeData(twoStations, [kitchen, bar]);
    const book = fakeBook(data, owedSince());
    const markSent = data.owed!.markSent;
    // The console stops right after the kitchen's ticket is out and noted.
    data.owed!.markSent = async (id, ticket) => (await markSent(id, ticket), Promise.reject(new Error("stopped")));
    await expect(runKitchenPrint("o1", { merchantId: "m1" }, data)).rejects.toThrow("stopped");
    expect(sent(first)).toEqual(["K: KITCHEN Soup"]);
    expect(book.log).toEqual([]);

    data.owed!.markSent = markSent;
    const calls = installFakeShell();
    expect(await runKitchenPrint("o1", { merchantId: "m1", resumed: true }, data)).toEqual({ success: true, printedRounds: [1] });
    expect(sent(calls)).toEqual(["B: BAR Lager"]);
    expect(calls.every((c) => String(c.args.content).includes("RESUMED\n"))).toBe(true);
    expect(book.log).toEqual(["remember 1", "claim 1 as claim-1", "record 1", "clear"]);
    expect(book.record()).toBeUndefined();
  });
});
