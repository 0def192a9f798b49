import { afterEach, describe, expect, it, vi } from "vitest";
import { printKitchenChange } from "./kitchenChange";
import { reprintKitchenTickets } from "./reprint";
import { installFakeShell } from "./testSupport";
import type { Printer } from "./types";

const printers = vi.hoisted(() => [] as Printer[]);
vi.mock("../data", () => ({ api: { getPrinters: async () => printers } }));

afterEach(() => vi.unstubAllGlobals());

const printer = (id: string, station_id: string | null, port: string): Printer =>
  ({ id, name: id, location: "KITCHEN", connection_type: "NETWORK", ip_address: "10.0.0.1", port, is_active: true, station_id });

const beer = { item_name: "Lager", quantity: 1, submission_round: 1, station_id: "bar", station_name: "Bar" };
const soup = { item_name: "Soup", quantity: 1, submission_round: 1, station_id: "kitchen", station_name: "Kitchen" };
/** "port: station dishes" of each ticket sent. */
const sent = (calls: ReturnType<typeof installFakeShell>) => calls.map((c) =>
  `${c.args.port}: ${/STATION: (.*)\n/.exec(String(c.args.content))?.[1]} ${[...String(c.args.content).matchAll(/x (.*)\n/g)].map((m) => m[1]).join("+")}`);

describe("tickets printed on staff's request", () => {
  it("reprints each station's lines on its own printers", async () => {
    printers.splice(0, printers.length, printer("Line", "kitchen", "9101"), printer("Taps", "bar", "9102"));
    const calls = installFakeShell();
    const result = await reprintKitchenTickets({ table_number: 4, order_number: "VRL-1", order_items: [beer, soup] }, "m1", null);
    expect(result).toEqual({ failures: [], printed: 2 });
    expect(sent(calls)).toEqual(["9102: BAR Lager", "9101: KITCHEN Soup"]);
    expect(calls.every((c) => String(c.args.content).includes("REPRINT\n"))).toBe(true);
  });

  it("sends a change to the printers of the stations whose lines changed, naming the station", async () => {
    printers.splice(0, printers.length, printer("Line", "kitchen", "9101"), printer("Taps", "bar", "9102"));
    const calls = installFakeShell();
    const result = await printKitchenChange({ table_number: 4, order_number: "VRL-1" }, [{ line: beer, delta: 1 }], "m1");
    expect(result).toEqual({ failures: [], printed: 1 });
    expect(calls.map((c) => c.args.port)).toEqual(["9102"]);
    expect(String(calls[0]!.args.content)).toMatch(/STATION: BAR\n[^]*CHANGE\n[^]*\+1 x Lager\n/);
  });
});
