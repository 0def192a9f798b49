import { describe, expect, it } from "vitest";
import { formFromPrinter, NEW_PRINTER_FORM, recordFromForm, testBlocker } from "./printerForm";

const NOW = new Date("2026-03-14T19:05:12.000Z");

describe("printer form", () => {
  it("saves a new printer with only a name as an unaddressed network printer on 9100", () => {
    const record = recordFromForm({ ...NEW_PRINTER_FORM, name: "Bar" }, "m1", NOW);
    expect(record).toEqual({
      merchant_id: "m1",
      name: "Bar",
      location: "",
      connection_type: "NETWORK",
      ip_address: "",
      port: "9100",
      usb_system_name: "",
      character_set: "windows-1252",
      is_auto_print: false,
      opens_cash_drawer: false,
      station_id: null,
      updated_at: "2026-03-14T19:05:12.000Z",
    });
  });

  it("fills gaps of an edited record and keeps what the selects do not offer", () => {
    const form = formFromPrinter({ id: "p1", name: "Bar", location: "BAR", connection_type: null, port: "", character_set: "", is_auto_print: true });
    expect(form).toMatchObject({ location: "BAR", connection_type: "NETWORK", port: "9100", character_set: "UTF-8", is_auto_print: true });
  });

  it("keeps the USB name when a USB printer becomes a network printer", () => {
    const form = formFromPrinter({ id: "p1", name: "Front", connection_type: "USB", usb_system_name: "POS-80" });
    const record = recordFromForm({ ...form, connection_type: "NETWORK", ip_address: "10.0.0.5" }, "m1", NOW);
    expect(record).toMatchObject({ connection_type: "NETWORK", ip_address: "10.0.0.5", usb_system_name: "POS-80" });
  });

  it.each([
    [{ connection_type: "NETWORK", ip_address: "" }, "printer.enter_ip"],
    [{ connection_type: "NETWORK", ip_address: "10.0.0.5" }, null],
    [{ connection_type: "USB", usb_system_name: "", ip_address: "10.0.0.5" }, "printer.select_usb_first"],
    [{ connection_type: "USB", usb_system_name: "POS-80" }, null],
  ])("test ticket readiness of %o", (changes, blocker) => {
    expect(testBlocker({ ...NEW_PRINTER_FORM, ...changes })).toBe(blocker);
  });
});
