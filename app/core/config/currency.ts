import { useSyncExternalStore } from "react";

const SYMBOLS: Record<string, string> = {
  USD: "$", EUR: "€", GBP: "£", CNY: "¥", JPY: "¥", KRW: "₩", HKD: "$", SGD: "$", CAD: "$", AUD: "$",
};

const MERCHANT_CACHE_KEY = "m_vorel_merchant";
/** Dispatched on the window whenever the cached merchant record changes. */
export const MERCHANT_CHANGED_EVENT = "invalidate-merchant";

export function currencySymbolFor(code: unknown): string {
  const upper = typeof code === "string" && code ? code.toUpperCase() : "USD";
  return SYMBOLS[upper] ?? "$";
}

/** Symbol of the cached merchant's currency; anything unreadable counts as dollars. */
export function getCurrencySymbol(): string {
  try {
    const raw = localStorage.getItem(MERCHANT_CACHE_KEY);
    if (!raw) return "$";
    const merchant = JSON.parse(raw) as { currency_code?: unknown } | null;
    return currencySymbolFor(merchant?.currency_code);
  } catch {
    return "$";
  }
}

function onMerchantChanged(listener: () => void): () => void {
  window.addEventListener(MERCHANT_CHANGED_EVENT, listener);
  return () => window.removeEventListener(MERCHANT_CHANGED_EVENT, listener);
}

/** The store's currency symbol, following every change of the store's settings. */
export function useCurrencySymbol(): string {
  return useSyncExternalStore(onMerchantChanged, getCurrencySymbol, getCurrencySymbol);
}
