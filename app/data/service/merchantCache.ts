import { MERCHANT_CHANGED_EVENT } from "../../core/config/currency";
import type { Merchant } from "../store/records";
import { dispatchWindowEvent } from "../util/env";
import { MERCHANT_CACHE_MS, MERCHANT_CACHED_AT_KEY, MERCHANT_KEY, SYNCED_AT_KEY } from "./keys";

function storage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

export function readCachedMerchant(): Merchant | null {
  try {
    const raw = storage()?.getItem(MERCHANT_KEY);
    return raw ? (JSON.parse(raw) as Merchant) : null;
  } catch {
    return null;
  }
}

/** The cached merchant while it is younger than 30 minutes, else null. */
export function readFreshMerchant(now = Date.now()): Merchant | null {
  const s = storage();
  const raw = s?.getItem(MERCHANT_KEY);
  const at = Number(s?.getItem(MERCHANT_CACHED_AT_KEY) ?? NaN);
  if (!raw || !Number.isFinite(at) || now - at > MERCHANT_CACHE_MS) return null;
  try {
    return JSON.parse(raw) as Merchant;
  } catch {
    return null;
  }
}

/** Stores the merchant; every view that shows its settings is told when they changed. */
export function writeCachedMerchant(merchant: Merchant, options: { synced?: boolean } = {}): void {
  const s = storage();
  if (!s) return;
  const now = String(Date.now());
  try {
    const text = JSON.stringify(merchant);
    const changed = s.getItem(MERCHANT_KEY) !== text;
    s.setItem(MERCHANT_KEY, text);
    s.setItem(MERCHANT_CACHED_AT_KEY, now);
    if (options.synced) s.setItem(SYNCED_AT_KEY, now);
    if (changed) dispatchWindowEvent(MERCHANT_CHANGED_EVENT);
  } catch {
    // Without the cache the merchant is read from the backend again.
  }
}

export function clearCachedMerchant(): void {
  const s = storage();
  for (const key of [MERCHANT_KEY, MERCHANT_CACHED_AT_KEY, SYNCED_AT_KEY]) {
    try {
      s?.removeItem(key);
    } catch {
      // Nothing else to do.
    }
  }
}

/** Drops the cached merchant (not the sync time), so the next read goes to the backend. */
export function forgetCachedMerchant(): void {
  for (const key of [MERCHANT_KEY, MERCHANT_CACHED_AT_KEY]) {
    try {
      storage()?.removeItem(key);
    } catch {
      // Nothing else to do.
    }
  }
}

/** The store's time zone, "UTC" when the cached merchant names none. */
export function merchantTimeZone(): string {
  return readCachedMerchant()?.timezone || "UTC";
}

/** A copy of the store's record sent by the server; an older copy than the one held is ignored. */
export function applyRemoteMerchant(record: Merchant): void {
  const held = readCachedMerchant();
  if (held?.id && held.id !== record.id) return;
  if (held?.updated_at && record.updated_at && record.updated_at < held.updated_at) return;
  writeCachedMerchant({ ...(held ?? {}), ...record });
}
