// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useMemo, useState, type ReactNode } from "react";
import { translate } from "../../core/i18n/i18n";
import { MerchantHeaderActionsContext } from "../../core/layout/header";
import type { Printer } from "../types";
import { PrinterSettingsPage } from "./PrinterSettingsPage";

const data = vi.hoisted(() => ({
  printers: [] as Printer[],
  api: {
    createPrinter: vi.fn(async (_fields: object) => ({ data: {} as object | null, error: null as unknown })),
    updatePrinter: vi.fn(async (_id: string, _fields: object) => ({ data: {} as object | null, error: null as unknown })),
    deletePrinter: vi.fn(async (_id: string) => ({ data: {} as object | null, error: null as unknown })),
  },
  refetch: vi.fn(async (_force?: boolean) => {}),
  merchant: { id: "m1" } as { id: string; stations?: { id: string; name: string }[] },
}));

vi.mock("../../data", async () => ({
  api: data.api,
  ...(await import("../../data/stations")),
  useMerchant: () => ({ merchant: data.merchant }),
  usePrinters: () => ({ printers: data.printers, isLoading: false, refetch: data.refetch }),
  useFirstLoadGate: () => true,
  usePrintQueue: () => ({ tickets: [], receipts: [] }),
}));

const shellCalls: { command: string; args: Record<string, unknown> }[] = [];
const toasts: [string, string][] = [];
const invalidations = vi.fn();

function installShell(systemPrinters: object[], failures: Record<string, string> = {}) {
  window.__DESKTOP_SHELL__ = {
    invoke: async (command: string, args: Record<string, unknown> = {}) => {
      shellCalls.push({ command, args });
      if (command === "get_printer_details_command") return systemPrinters;
      const key = String(args.printerName ?? args.ip);
      if (key in failures) throw failures[key];
      return null;
    },
  };
}

function Layout({ children }: { children: ReactNode }) {
  const [header, setHeader] = useState<ReactNode>(null);
  const actions = useMemo(() => ({ setHeaderComponent: (el: ReactNode) => setHeader(el), setHeaderActionsHtml: () => {} }), []);
  return (
    <MerchantHeaderActionsContext.Provider value={actions}>
      <header data-testid="header">{header}</header>
      {children}
    </MerchantHeaderActionsContext.Provider>
  );
}

const en = (key: string, values: Record<string, string> = {}) =>
  Object.entries(values).reduce((text, [k, v]) => text.replace(`{${k}}`, v), translate(key, "en-US"));

async function openNewPrinter() {
  render(<PrinterSettingsPage embedded />, { wrapper: Layout });
  await userEvent.click(within(screen.getByTestId("header")).getByText(`+ ${en("common.add_button")}`));
  return screen.getByRole("dialog");
}

/** The dialog takes presses near its top edge as a drag, and jsdom puts every box at the top. */
async function typeInto(field: HTMLElement, text: string) {
  act(() => field.focus());
  await userEvent.keyboard(text);
}

async function choose(dialog: HTMLElement, comboId: string, label: string) {
  await userEvent.click(dialog.querySelector(`#${comboId}`)!);
  await userEvent.click(screen.getByRole("option", { name: label }));
}

beforeEach(() => {
  data.merchant = { id: "m1" };
  localStorage.setItem("app_language", "en-US");
  window.showToast = (message, type = "info") => void toasts.push([message, type]);
  window.addEventListener("invalidate-printers", invalidations);
});

afterEach(() => {
  cleanup();
  window.removeEventListener("invalidate-printers", invalidations);
  delete window.__DESKTOP_SHELL__;
  shellCalls.length = 0;
  toasts.length = 0;
  data.printers = [];
  vi.clearAllMocks();
});

describe("printer settings page", () => {
  it("tests an unsaved network printer with the form's values", async () => {
    installShell([]);
    const dialog = await openNewPrinter();
    await typeInto(within(dialog).getByLabelText(en("printer.name_label")), "Pass");
    await typeInto(within(dialog).getByLabelText("IP octet 1"), "127.0.0.1");
    await userEvent.click(within(dialog).getByText(en("printer.test_button")));

    const print = shellCalls.find((c) => c.command === "print_to_network")!;
    expect(print.args).toMatchObject({ ip: "127.0.0.1", port: "9100", encoding: "windows-1252" });
    expect(print.args.content).toMatch(/TABLE # TEST\n[^]*Printer: Pass\nOrder: #TEST-123\n[^]*\[ ROUND 1 \]\n\x1bE\x001 x Test Item\n/);
    expect(toasts).toEqual([[en("printer.test_sent"), "success"]]);
    expect(data.api.createPrinter).not.toHaveBeenCalled();
  });

  it("shows the shell's message when a USB test fails, offering a free text name when none are installed", async () => {
    installShell([], { Ghost: "Failed to open printer 'Ghost'" });
    const dialog = await openNewPrinter();
    await choose(dialog, "printer-connection", en("printer.connection_usb"));
    const usbName = await within(dialog).findByPlaceholderText(en("printer.placeholder_usb_manual"));
    await userEvent.click(within(dialog).getByText(en("printer.test_button")));
    expect(toasts.at(-1)).toEqual([en("printer.select_usb_first"), "error"]);

    await typeInto(usbName, "Ghost");
    await userEvent.click(within(dialog).getByText(en("printer.test_button")));
    expect(toasts.at(-1)).toEqual([en("printer.print_failed", { error: "Failed to open printer 'Ghost'" }), "error"]);
  });

  it("offers installed printers and saves a new USB printer", async () => {
    installShell([
      { name: "POS-80", port_name: "usb001" },
      { name: "Office", port_name: "IP_10.0.0.3" },
    ]);
    const dialog = await openNewPrinter();
    await userEvent.click(within(dialog).getByText(en("common.save")));
    expect(toasts.at(-1)).toEqual([en("printer.name_required"), "error"]);

    await typeInto(within(dialog).getByLabelText(en("printer.name_label")), "Front");
    await choose(dialog, "printer-location", en("printer.front_desk"));
    await choose(dialog, "printer-connection", en("printer.connection_usb"));
    await userEvent.click(dialog.querySelector("#printer-usb")!);
    expect(screen.getAllByRole("option").map((o) => o.textContent)).toEqual(["POS-80 (USB)", "Office"]);
    await userEvent.click(screen.getByRole("option", { name: "POS-80 (USB)" }));
    await userEvent.click(within(dialog).getByRole("switch", { name: en("printer.auto_print_label") }));
    await userEvent.click(within(dialog).getByRole("switch", { name: en("printer.opens_drawer_label") }));
    await userEvent.click(within(dialog).getByText(en("common.save")));

    expect(data.api.createPrinter).toHaveBeenCalledWith(
      expect.objectContaining({
        merchant_id: "m1",
        name: "Front",
        location: "FRONT",
        connection_type: "USB",
        usb_system_name: "POS-80",
        port: "9100",
        character_set: "windows-1252",
        is_auto_print: true,
        opens_cash_drawer: true,
        updated_at: expect.stringMatching(/^\d{4}-\d\d-\d\dT/),
      }),
    );
    expect(toasts.at(-1)).toEqual([en("printer.saved"), "success"]);
    expect(invalidations).toHaveBeenCalledTimes(1);
  });

  it("lists printers and deletes one after confirmation", async () => {
    installShell([]);
    data.printers = [
      { id: "p1", name: "Bar", location: "BAR", connection_type: "NETWORK", ip_address: "10.0.0.7", port: "9101", is_auto_print: true },
      { id: "p2", name: "Spare", location: "", connection_type: "USB", usb_system_name: "X" },
      { id: "p3", name: "Old", location: "BAR", connection_type: "NETWORK", ip_address: "10.0.0.8" },
    ];
    render(<PrinterSettingsPage embedded />, { wrapper: Layout });
    expect(screen.getByText(`Bar • 10.0.0.7:9101`)).toBeTruthy();
    expect(screen.getByText(`Bar • 10.0.0.8`)).toBeTruthy();
    expect(screen.getByText(`${en("printer.location_general")} • USB`)).toBeTruthy();
    expect(screen.getAllByText(en("printer.auto_badge"))).toHaveLength(1);

    await userEvent.click(screen.getByText("Bar"));
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByText(en("printer.edit_printer"))).toBeTruthy();
    await userEvent.click(within(dialog).getByText(en("printer.delete_printer")));
    const confirm = screen.getByText(en("printer.delete_confirm_description", { name: "Bar" })).closest("[role=dialog]") as HTMLElement;
    await act(() => userEvent.click(within(confirm).getByText(en("common.delete"))));

    expect(data.api.deletePrinter).toHaveBeenCalledWith("p1");
    expect(toasts.at(-1)).toEqual([en("printer.deleted"), "success"]);
    expect(invalidations).toHaveBeenCalledTimes(1);
  });

  it("keeps an edited record's station and reports a failed save", async () => {
    installShell([]);
    data.printers = [{ id: "p1", name: "Bar", location: "BAR", connection_type: "NETWORK", ip_address: "10.0.0.7", port: "9100" }];
    data.api.updatePrinter.mockResolvedValueOnce({ data: null, error: { message: "denied" } });
    render(<PrinterSettingsPage embedded />, { wrapper: Layout });
    await userEvent.click(screen.getByText("Bar"));
    await userEvent.click(within(screen.getByRole("dialog")).getByText(en("common.save")));
    expect(data.api.updatePrinter).toHaveBeenCalledWith("p1", expect.objectContaining({ location: "BAR", ip_address: "10.0.0.7" }));
    expect(toasts.at(-1)).toEqual([en("printer.failed_save"), "error"]);
    expect(screen.getByRole("dialog")).toBeTruthy();
  });

  it("sends a kitchen printer's tickets to one station, or to every station", async () => {
    installShell([]);
    data.merchant = { id: "m1", stations: [{ id: "s-bar", name: "Bar" }, { id: "s-grill", name: "Grill" }] };
    data.printers = [{ id: "p1", name: "Bar", location: "BAR", connection_type: "NETWORK", ip_address: "10.0.0.7", station_id: "s-bar" }];
    render(<PrinterSettingsPage embedded />, { wrapper: Layout });
    expect(screen.getByText("Bar (Bar) • 10.0.0.7")).toBeTruthy();
    await userEvent.click(screen.getByText("Bar"));
    const dialog = screen.getByRole("dialog");
    expect(dialog.querySelector("#printer-station")?.textContent).toContain("Bar");
    await choose(dialog, "printer-station", en("stations.all_stations"));
    // A front-desk printer prints receipts, never a station's tickets.
    await choose(dialog, "printer-location", en("printer.front_desk"));
    expect(dialog.querySelector("#printer-station")).toBeNull();
    await choose(dialog, "printer-location", en("printer.kitchen"));
    await userEvent.click(within(dialog).getByText(en("common.save")));
    expect(data.api.updatePrinter).toHaveBeenCalledWith("p1", expect.objectContaining({ location: "KITCHEN", station_id: null }));
  });
});
