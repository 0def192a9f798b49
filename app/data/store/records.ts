/** Records as the backend stores them; fields not listed travel through untouched. */
export type SyncStatus = "SYNCED" | "PENDING_UPDATE" | "PENDING_INSERT" | "PENDING_DELETE";

export interface BaseRecord {
  id: string;
  updated_at?: string;
  created_at?: string;
  deleted_at?: string | null;
  is_active?: boolean | null;
  // eslint-disable-next-line @typescript-eslint/no-explicit-any
  [field: string]: any;
}

export interface MerchantTax {
  name: string;
  type: "PERCENTAGE" | "FIXED";
  value: number;
}

/** One of a store's kitchen stations (kitchen, bar, grill…), in the store's order. */
export interface Station {
  id: string;
  name: string;
}

export interface Merchant extends BaseRecord {
  name?: string;
  slug?: string;
  restaurant_type?: string;
  currency_code?: string;
  currency?: string;
  default_language_code?: string;
  supported_languages?: string[];
  taxes?: MerchantTax[];
  order_number_type?: "TIMESTAMP" | "SEQUENTIAL";
  timezone?: string | null;
  business_name?: string;
  stations?: Station[];
  /** The store's courses in serving order, as [{id, name}]. */
  courses?: Station[];
  logo_url?: string | null;
}

export interface OrderItem extends BaseRecord {
  order_id: string;
  item_name?: string;
  quantity?: number;
  unit_price?: number;
  line_total?: number | string;
  preparation_status?: string | null;
  submission_round?: number | null;
  /** The station the line was routed to when it was ordered, and its name then. */
  station_id?: string | null;
  station_name?: string | null;
  /** The line's course, its place in the store's list, and whether it waits to be fired. */
  course_id?: string | null;
  course_name?: string | null;
  course_rank?: number | null;
  course_held?: boolean | null;
  course_fired_at?: string | null;
  /** How many of the line's quantity earlier payments covered (the server keeps it). */
  paid_quantity?: number | null;
}

export interface Order extends BaseRecord {
  merchant_id: string;
  table_id?: string | null;
  table_number?: string | null;
  session_id?: string | null;
  order_number?: string;
  status: string;
  paid?: boolean;
  business_date?: string;
  last_printed_round?: number;
  kitchen_notes?: string | null;
  /** Each round's note, by round number. */
  round_notes?: Record<string, string> | null;
  sync_status?: SyncStatus;
  order_items?: OrderItem[];
}

export interface PosTable extends BaseRecord {
  merchant_id: string;
  table_number?: string;
  status?: string | null;
  current_session_id?: string | null;
}

export interface Category extends BaseRecord {
  merchant_id: string;
  default_name?: string;
  sort_order?: number | null;
  /** The station its items go to; none for the store's default station. */
  station_id?: string | null;
  /** The course its items belong to by default. */
  course_id?: string | null;
}

export interface Item extends BaseRecord {
  merchant_id: string;
  category_id?: string | null;
  default_name?: string;
  base_price?: number;
  total_sold?: number | null;
  sort_order?: number | null;
  categories?: { default_name?: string } | null;
  /** A station of its own, over its category's. */
  station_id?: string | null;
  /** A course of its own, over its category's. */
  course_id?: string | null;
  /** The item's group links as pulled with it; absent on a copy stored without them. */
  item_modifier_groups?: ItemGroupLink[] | null;
}

export interface ItemGroupLink {
  modifier_group_id: string;
  sort_order?: number | null;
}

/** A name in another of the store's languages, as pulled with its group or option. */
export interface NameTranslation {
  language_code: string;
  translated_name?: string | null;
}

export interface ModifierOption extends BaseRecord {
  group_id: string;
  name?: string;
  price_adjustment?: number;
  sort_order?: number | null;
  modifier_option_translations?: NameTranslation[] | null;
}

export interface ModifierGroup extends BaseRecord {
  merchant_id: string;
  name?: string;
  selection_type?: string;
  sort_order?: number | null;
  modifier_options?: ModifierOption[];
  modifier_group_translations?: NameTranslation[] | null;
}

export interface Printer extends BaseRecord {
  merchant_id: string;
  /** The one station whose tickets it prints; none prints every station's. */
  station_id?: string | null;
}

export interface ServiceRequest extends BaseRecord {
  merchant_id: string;
  table_number?: string | null;
  request_type_code?: string;
  status?: string;
}

export interface SyncQueueEntry {
  id: string;
  table_name: string;
  record_id: string;
  action: "INSERT" | "UPDATE" | "DELETE" | "RPC_CALL";
  payload: Record<string, unknown>;
  created_at: number;
  status: "PENDING";
  retry_count: number;
  /** Last delivery failure, kept so staff and logs can see why an entry waits. */
  last_error?: string;
  /** What the queuing page needs back if the server refuses the change; never sent. */
  context?: unknown;
  /** The store whose kitchen is owed the order this call creates: recorded as owed on delivery. */
  owes_kitchen_print?: string;
}

/** A kitchen print an action started and the printers have not yet fully delivered. */
export interface OwedPrint {
  order_id: string;
  merchant_id: string;
  /** Epoch milliseconds; owed prints resume oldest first. */
  created_at: number;
  /** Sent as the claim on the printed round, so a retry by this console is recognised as its own. */
  claim_id: string;
  /** "printer id:round" of tickets already delivered, so a retry skips printers that have them. */
  sent: string[];
  /** The rounds a resumed print claimed on the server, which then counts them as printed already. */
  rounds?: number[];
  /** The latest failed run's failures, one per printer; shown in the print queue until the tickets are out. */
  failures?: PrintFailure[];
  /** Failed runs so far; spaces the retries. */
  attempts?: number;
  /** Printer id → the printer of the same station that takes its tickets instead. */
  redirects?: Record<string, string>;
}

/**
 * A receipt a front printer refused, kept with what it prints (the share, its figures, the time of
 * payment) so a retry prints the same paper; removed once it is out or staff discard it.
 */
/**
 * What a payment taken at this console still owes: its receipt and, for cash, the drawer. Written
 * before the payment is sent and confirmed in the same local transaction that stores the paid order,
 * so a crash at any moment leaves it to be resumed.
 */
export interface OwedPayment {
  /** Also the payment call's idempotency key: sent again, the call still runs once. */
  id: string;
  merchant_id: string;
  order_id: string;
  created_at: number;
  /** SENT until the backend's answer is stored; RECORDED once the payment is known to stand. */
  state: "SENT" | "RECORDED";
  method: string;
  /** The payment call's arguments, to send it again. */
  args: Record<string, unknown>;
  /** The receipt's order copy and layout, as the printing subsystem gave them. */
  receipt: { order: unknown; layout: unknown } | null;
  drawer: boolean;
}

export interface FailedReceipt {
  id: string;
  merchant_id: string;
  order_id: string;
  order_number: string | null;
  table_number: string | null;
  /** Epoch milliseconds; retried oldest first. */
  created_at: number;
  /** The printer that takes it: the one that refused it, or another front printer staff chose. */
  printer_id: string;
  /** The order as printed and the receipt's layout, as the printing subsystem gave them. */
  order: unknown;
  layout: unknown;
  failure: PrintFailure;
  attempts: number;
}

export interface PrintFailure {
  printer_id: string;
  printer_name: string;
  error: string;
  /** Epoch milliseconds. */
  at: number;
}

export interface SyncMetadata {
  domain: string;
  last_sync_at: string;
}

/** Removed records: a non-empty `deleted_at`, or `is_active` false. */
export function isRemoved(row: { deleted_at?: unknown; is_active?: unknown }): boolean {
  return !!row.deleted_at || row.is_active === false;
}
