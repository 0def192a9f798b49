import { afterEach, expect, it, vi } from "vitest";
import { installFakeShell } from "./testSupport";
import type { Printer } from "./types";

const printers = vi.hoisted(() => ({ list: [] as Printer[], logged: [] as string[], refuse: false }));
vi.mock("../data", () => ({
  api: {
    getPrinters: async () => printers.list,
    recordNoSale: async (id: string) => (printers.refuse ? { error: "Printer does not open a cash drawer" } : (printers.logged.push(id), { error: null })),
  },
}));
const { DRAWER_JOB, openCashDrawers, openDrawerWithoutSale } = await import("./cashDrawer");

afterEach(() => {
  vi.unstubAllGlobals();
  printers.logged = [];
  printers.refuse = false;
});

const printer = (id: string, fields: Partial<Printer>): Printer => ({
  id, name: id, location: "FRONT", connection_type: "NETWORK", ip_address: `10.0.0.${id.length}`, port: "9100", is_active: true, ...fields,
});

it("is the standard ESC/POS pulse on pin 2 after a reset, in bytes no character set alters", () => {
  expect([...DRAWER_JOB].map((c) => c.charCodeAt(0))).toEqual([0x1b, 0x40, 0x1b, 0x70, 0x00, 0x19, 0x78]);
});

it("pulses only active printers set to open the drawer, and names a drawer that stayed shut", async () => {
  printers.list = [
    printer("D", { opens_cash_drawer: true }),
    printer("DD", { opens_cash_drawer: true, is_active: false }),
    printer("DDD", { opens_cash_drawer: false }),
    printer("DDDD", { opens_cash_drawer: true }),
  ];
  const calls = installFakeShell({ "10.0.0.4:9100": "connection refused" });
  expect(await openCashDrawers("m1")).toEqual(["DDDD: connection refused"]);
  expect(calls.map((c) => [c.args.ip, c.args.content])).toEqual([["10.0.0.1", DRAWER_JOB], ["10.0.0.4", DRAWER_JOB]]);
});

it("opens without a sale only once the opening is logged", async () => {
  printers.list = [printer("D", { opens_cash_drawer: true })];
  const calls = installFakeShell();
  expect(await openDrawerWithoutSale("m1")).toEqual({ opened: true });
  expect(printers.logged).toEqual(["D"]);
  expect(calls).toHaveLength(1);

  printers.refuse = true;
  const refused = installFakeShell();
  expect(await openDrawerWithoutSale("m1")).toEqual({ opened: false, error: "D: Printer does not open a cash drawer" });
  expect(refused).toEqual([]);

  printers.list = [];
  expect(await openDrawerWithoutSale("m1")).toEqual({ opened: false, error: "No printer opens the cash drawer" });
});
