import type { Printer, PrintOrder } from "../types";

export interface PrinterForm {
  name: string;
  location: string;
  connection_type: string;
  ip_address: string;
  port: string;
  usb_system_name: string;
  character_set: string;
  is_auto_print: boolean;
  opens_cash_drawer: boolean;
  /** "" prints every station's tickets. */
  station_id: string;
}

export const NEW_PRINTER_FORM: PrinterForm = {
  name: "",
  location: "",
  connection_type: "NETWORK",
  ip_address: "",
  port: "9100",
  usb_system_name: "",
  character_set: "windows-1252",
  is_auto_print: false,
  opens_cash_drawer: false,
  station_id: "",
};

export function formFromPrinter(printer: Printer | null): PrinterForm {
  if (!printer) return NEW_PRINTER_FORM;
  return {
    name: printer.name ?? "",
    location: printer.location ?? "",
    connection_type: printer.connection_type || "NETWORK",
    ip_address: printer.ip_address ?? "",
    port: printer.port || "9100",
    usb_system_name: printer.usb_system_name ?? "",
    character_set: printer.character_set || "UTF-8",
    is_auto_print: printer.is_auto_print === true,
    opens_cash_drawer: printer.opens_cash_drawer === true,
    station_id: printer.station_id ?? "",
  };
}

/** Both connection types' fields are kept, so switching back and forth loses nothing. */
export function recordFromForm(form: PrinterForm, merchantId: string, now: Date): Omit<Printer, "id"> {
  return { merchant_id: merchantId, ...form, station_id: form.station_id || null, updated_at: now.toISOString() };
}

/** What the Test button needs before it can send, as a catalogue key; null when it can send. */
export function testBlocker(form: PrinterForm): string | null {
  if (form.connection_type === "USB") return form.usb_system_name ? null : "printer.select_usb_first";
  return form.ip_address ? null : "printer.enter_ip";
}

export const TEST_ORDER: PrintOrder = {
  table_number: "TEST",
  order_number: "TEST-123",
  order_items: [{ item_name: "Test Item", quantity: 1, submission_round: 1 }],
};
