const SYMBOLS: Record<string, string> = {
  USD: "$", EUR: "€", GBP: "£", CNY: "¥", JPY: "¥", KRW: "₩", HKD: "$", SGD: "$", CAD: "$", AUD: "$",
};

const MERCHANT_CACHE_KEY = "m_vorel_merchant";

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
