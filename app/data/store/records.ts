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

/**
 * Work this console owes after a write it already made: a kitchen ticket, a receipt, a drawer pulse,
 * a table reset, or a payment sent without a stored answer. Each entry is written in the same local
 * transaction as the write that owes it and removed once done (or dismissed by staff).
 */
export type OwedKind = "kitchen-print" | "receipt" | "drawer" | "table-reset" | "payment";

/** "owed": not tried yet (or a try was interrupted); "sent": a payment awaiting its answer; "failed": the last try failed. */
export type OwedState = "owed" | "sent" | "failed";

export interface OwedError {
  error: string;
  /** Epoch milliseconds. */
  at: number;
  printer_id?: string;
  printer_name?: string;
}

interface OwedEntryOf<K extends OwedKind, P> {
  id: string;
  kind: K;
  merchant_id: string;
  order_id: string;
  /** Epoch milliseconds; owed work resumes oldest first. */
  created_at: number;
  /** Tries that failed so far. */
  attempts: number;
  last_error: OwedError | null;
  state: OwedState;
  /** The payment this is a follow-up of (its receipt, drawer or table reset). */
  owed_by?: string;
  payload: P;
}

export interface KitchenPrintPayload {
  /** Sent as the claim on the printed round, so a retry by this console is recognised as its own. */
  claim_id: string;
  /** "printer id:round" of tickets already delivered, so a retry skips printers that have them. */
  sent: string[];
  /** The rounds a resumed print claimed on the server, which then counts them as printed already. */
  rounds?: number[];
  /** The latest failed run's failures, one per printer; shown until the tickets are out. */
  failures?: PrintFailure[];
  /** Printer id → the printer of the same station that takes its tickets instead. */
  redirects?: Record<string, string>;
}

export interface ReceiptPayload {
  order_number: string | null;
  table_number: string | null;
  /** The printer that takes it (the one that refused it, or another staff chose); null: every receipt printer. */
  printer_id: string | null;
  /** The order as printed and the receipt's layout, as the printing subsystem gave them. */
  order: unknown;
  layout: unknown;
}

/** The table visit a paid order ended; only that visit is reset, never a party seated since. */
export interface TableResetPayload {
  table_id: string;
  session_id: string | null;
}

/** What a counter payment owes once the backend recorded it. */
export interface PaymentFollowUps {
  receipt: { order: unknown; layout: unknown } | null;
  drawer: boolean;
  /** The table to free once the order is paid in full. */
  table: TableResetPayload | null;
}

export interface PaymentPayload {
  method: string;
  /** The payment call's arguments, to send it again under the entry's id as its idempotency key. */
  args: Record<string, unknown>;
  follow_ups: PaymentFollowUps;
}

export type OwedKitchenPrint = OwedEntryOf<"kitchen-print", KitchenPrintPayload>;
export type OwedReceipt = OwedEntryOf<"receipt", ReceiptPayload>;
export type OwedDrawer = OwedEntryOf<"drawer", Record<string, never>>;
export type OwedTableReset = OwedEntryOf<"table-reset", TableResetPayload>;
export type OwedPayment = OwedEntryOf<"payment", PaymentPayload>;
export type OwedWork = OwedKitchenPrint | OwedReceipt | OwedDrawer | OwedTableReset | OwedPayment;

export interface PrintFailure extends OwedError {
  printer_id: string;
  printer_name: string;
}

export interface SyncMetadata {
  domain: string;
  last_sync_at: string;
}

/** Removed records: a non-empty `deleted_at`, or `is_active` false. */
export function isRemoved(row: { deleted_at?: unknown; is_active?: unknown }): boolean {
  return !!row.deleted_at || row.is_active === false;
}
