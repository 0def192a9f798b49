/** Lower bound of the orders and service-request pulls. */
export const OPERATIONAL_WINDOW_MS = 2_880 * 60_000;
/** Minimum age of the last complete down-sync before an unforced one runs again. */
export const REFRESH_THROTTLE_MS = 60_000;
/** Ids per modifier-option request. */
export const GROUP_ID_CHUNK = 500;
export const PRUNE_AGE_DAYS = 2;

/**
 * Incremental pulls reach this far behind the bookmark: a transaction that began before the last pull
 * but committed after it carries an `updated_at` older than the bookmark. Must exceed the longest write
 * transaction the server allows; the merge rules make the repeated rows harmless.
 */
export const PULL_OVERLAP_MS = 120_000;
/** Rows per pull request, below the server's row cap. */
export const PULL_PAGE_SIZE = 1_000;

/** Up-sync retry after a transport or server failure: doubles from the first delay up to the cap. */
export const UPSYNC_RETRY_FIRST_MS = 1_000;
export const UPSYNC_RETRY_CAP_MS = 60_000;

export const BASE_DOMAINS = ["categories", "items", "tables", "printers", "modifier_groups"] as const;
export const SYNC_DOMAINS = [...BASE_DOMAINS, "modifier_options", "orders", "service_requests"] as const;
export const LAST_REFRESH = "last_refresh";
export type SyncDomain = (typeof SYNC_DOMAINS)[number];

/** An item row as the console stores it: with its category's name and its group links. */
export const ITEM_SELECT = "*, categories(default_name), item_modifier_groups(modifier_group_id, sort_order)";

/** Modifier groups and options as the console stores them: with their names in the other languages. */
export const GROUP_SELECT = "*, modifier_group_translations(language_code, translated_name)";
export const OPTION_SELECT = "*, modifier_option_translations(language_code, translated_name)";
