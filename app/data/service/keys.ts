/** Local key-value cache keys of the console. */
export const MERCHANT_KEY = "m_vorel_merchant";
export const MERCHANT_CACHED_AT_KEY = "m_vorel_merchant_cached_at";
export const SYNCED_AT_KEY = "m_vorel_synced_at";
export const MERCHANT_CACHE_MS = 1_800_000;
