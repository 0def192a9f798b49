import { afterEach, describe, expect, it, vi } from "vitest";
import { printKitchenChange } from "./kitchenChange";
import { installFakeShell } from "./testSupport";
import type { Printer } from "./types";

const printers = vi.hoisted(() => [] as Printer[]);
vi.mock("../data", () => ({ api: { getPrinters: async () => printers } }));

afterEach(() => vi.unstubAllGlobals());

const printer = (id: string, station_id: string | null, port: string): Printer =>
  ({ id, name: id, location: "KITCHEN", connection_type: "NETWORK", ip_address: "10.0.0.1", port, is_active: true, station_id });

describe("kitchen change ticket", () => {
  it("goes to the printers of the stations whose lines changed, naming the station", async () => {
    printers.splice(0, printers.length, printer("Line", "kitchen", "9101"), printer("Taps", "bar", "9102"));
    const calls = installFakeShell();
    const beer = { item_name: "Lager", quantity: 1, submission_round: 1, station_id: "bar", station_name: "Bar" };
    const result = await printKitchenChange({ table_number: 4, order_number: "VRL-1" }, [{ line: beer, delta: 1 }], "m1");
    expect(result).toEqual({ failures: [], printed: 1 });
    expect(calls.map((c) => c.args.port)).toEqual(["9102"]);
    expect(String(calls[0]!.args.content)).toMatch(/STATION: BAR\n[^]*CHANGE\n[^]*\+1 x Lager\n/);
  });
});
