import Dexie, { type DBCore, type DexieOptions, type Table } from "dexie";
import type {
  BaseRecord, Category, Item, ModifierGroup, ModifierOption, Order, PosTable, Printer, ServiceRequest,
  OwedWork, SyncMetadata, SyncQueueEntry,
} from "./records";
import { moveLegacyOwedWork } from "../owed/legacy";

export const DATABASE_NAME = "VorelOfflineDB";

/**
 * Local working set. Every version is kept exactly as its release declared it so an existing store
 * upgrades in place; only version 10 touches data, moving owed work into its one table.
 */
export class OfflineDatabase extends Dexie {
  orders!: Table<Order, string>;
  posTables!: Table<PosTable, string>;
  items!: Table<Item, string>;
  categories!: Table<Category, string>;
  modifierGroups!: Table<ModifierGroup, string>;
  modifierOptions!: Table<ModifierOption, string>;
  printers!: Table<Printer, string>;
  serviceRequests!: Table<ServiceRequest, string>;
  cartItems!: Table<BaseRecord, string>;
  syncQueue!: Table<SyncQueueEntry, string>;
  syncMetadata!: Table<SyncMetadata, string>;
  owedWork!: Table<OwedWork, string>;

  constructor(name = DATABASE_NAME, options?: DexieOptions) {
    super(name, options);
    this.version(1).stores({
      cartItems: "id, session_id, sync_status",
      orders: "id, session_id, merchant_id, status, created_at, [merchant_id+created_at], sync_status",
      syncQueue: "id, table_name, status, created_at",
      categories: "id, merchant_id, sort_order",
      items: "id, merchant_id, category_id, total_sold, sort_order",
      posTables: "id, merchant_id, table_number, status",
    });
    this.version(2).stores({ printers: "id, merchant_id, is_active" });
    this.version(3).stores({
      orders: "id, session_id, merchant_id, status, created_at, updated_at, [merchant_id+created_at], sync_status",
    });
    this.version(4).stores({
      serviceRequests: "id, merchant_id, status, created_at",
      modifierGroups: "id, merchant_id, sort_order",
      modifierOptions: "id, group_id, sort_order",
    });
    this.version(5).stores({
      orders: "id, merchant_id, status, updated_at, sync_status, [merchant_id+status], [merchant_id+updated_at]",
      posTables: "id, merchant_id, [merchant_id+status]",
      items: "id, merchant_id, category_id, sort_order, [merchant_id+is_active]",
      categories: "id, merchant_id, sort_order, [merchant_id+is_active]",
      modifierGroups: "id, merchant_id, sort_order, updated_at, [merchant_id+is_active]",
      modifierOptions: "id, group_id, sort_order, updated_at, [group_id+is_active]",
      printers: "id, merchant_id, [merchant_id+is_active]",
      serviceRequests: "id, merchant_id, status, created_at, updated_at, [merchant_id+created_at]",
      cartItems: "id, session_id, sync_status, updated_at",
      syncQueue: "id, table_name, status, created_at",
      syncMetadata: "domain",
    });
    // Lists page through a merchant's orders newest first; without this index every page read them all.
    this.version(6).stores({
      orders: "id, merchant_id, status, updated_at, sync_status, [merchant_id+status], [merchant_id+updated_at], [merchant_id+created_at]",
    });
    // Kitchen prints a status change started, kept until their rounds are recorded so a crash cannot lose them.
    this.version(7).stores({ owedPrints: "order_id, [merchant_id+created_at]" });
    // Receipts a printer refused, waiting in the print queue with what they print.
    this.version(8).stores({ failedReceipts: "id, [merchant_id+created_at]" });
    // A payment's receipt and drawer pulse, owed from before the payment is sent until they are done.
    this.version(9).stores({ owedPayments: "id, [merchant_id+created_at]" });
    // Everything owed in one table, resumed by one loop; what the three tables above held moves into it.
    this.version(10).stores({ owedWork: "id, [merchant_id+created_at]" }).upgrade(moveLegacyOwedWork);
    this.version(11).stores({ owedPrints: null, failedReceipts: null, owedPayments: null });
    // Orders are read by store and day and pruned by age only; each further index cost every down-sync its writes.
    this.version(12).stores({ orders: "id, updated_at, [merchant_id+created_at]" });
    this.use({ stack: "dbcore", name: "strictQueueDurability", create: strictQueueDurability });
  }
}

/**
 * Chromium commits with relaxed durability unless asked; a queued change the page already reported as
 * saved, and work still owed (a kitchen print, a receipt, a payment's follow-ups), must survive a crash, so writes touching them commit strictly.
 */
function strictQueueDurability(down: DBCore): DBCore {
  return {
    ...down,
    transaction(stores, mode, options) {
      const strict = mode === "readwrite" && ["syncQueue", "owedWork"].some((name) => stores.includes(name));
      return down.transaction(stores, mode, strict ? { ...options, durability: "strict" } : options);
    },
  };
}

let shared: OfflineDatabase | null = null;

/** The one local database of the page. */
export function getDb(): OfflineDatabase {
  shared ??= new OfflineDatabase();
  return shared;
}

/** Points the shared instance elsewhere (tests use a fresh database per case). */
export function setDb(db: OfflineDatabase): void {
  shared = db;
}
