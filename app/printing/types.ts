/** A row of the backend `printers` table as the console keeps it. */
export interface Printer {
  id: string;
  merchant_id?: string;
  name?: string | null;
  location?: string | null;
  connection_type?: string | null;
  ip_address?: string | null;
  port?: string | null;
  usb_system_name?: string | null;
  character_set?: string | null;
  is_auto_print?: boolean | null;
  is_active?: boolean | null;
  /** The cash drawer hangs on this printer's kick-out port. */
  opens_cash_drawer?: boolean | null;
  /** The one station whose tickets it prints; none prints every station's. */
  station_id?: string | null;
  created_at?: string;
  updated_at?: string;
}

/** What `sendToPrinter` needs to reach one printer. */
export interface PrinterTarget {
  connection_type?: string | null;
  ip_address?: string | null;
  ip?: string | null;
  port?: string | null;
  usb_system_name?: string | null;
  character_set?: string | null;
}

export interface SendResult {
  success: boolean;
  error?: string;
}

export interface PrintModifier {
  name?: string | null;
}

export interface PrintOrderLine {
  submission_round?: number | string | null;
  quantity?: number | string | null;
  item_name?: string | null;
  selected_modifiers?: PrintModifier[] | null;
  special_instructions?: string | null;
  preparation_status?: string | null;
  unit_price?: number | string | null;
  line_total?: number | string | null;
  /** The station the line was routed to when ordered, and its name then. */
  station_id?: string | null;
  station_name?: string | null;
  /** The line's course; held lines wait until staff fire their course. */
  course_id?: string | null;
  course_name?: string | null;
  course_held?: boolean | null;
  course_fired_at?: string | null;
}

export interface PrintOrder {
  id?: string;
  order_number?: string | null;
  status?: string | null;
  table_number?: string | number | null;
  total_amount?: number | string | null;
  last_printed_round?: number | string | null;
  order_items?: PrintOrderLine[] | null;
  /** Each round's note, by round number. */
  round_notes?: Record<string, unknown> | null;
  kitchen_notes?: string | null;
}
