import { afterEach, describe, expect, it, vi } from "vitest";
import { getSystemPrinterDetails } from "./systemPrinters";

afterEach(() => vi.unstubAllGlobals());

const POS80 = { name: "POS-80", driver_name: "Generic", port_name: "USB001", printer_type: null, is_default: true, status: "Idle", shared: false, local: true, network: false };

describe("system printer listing", () => {
  it.each([
    ["the shell's list", async () => [POS80], [POS80]],
    ["an answer that is not a list", async () => ({ printers: [] }), []],
    ["a listing failure", async () => Promise.reject("EnumPrinters first call failed, code: 5"), []],
  ])("answers %s as the printers to offer", async (_case, invoke, expected) => {
    vi.stubGlobal("window", { __DESKTOP_SHELL__: { invoke } });
    expect(await getSystemPrinterDetails()).toEqual(expected);
  });

  it("offers nothing in a browser", async () => {
    expect(await getSystemPrinterDetails()).toEqual([]);
  });
});
