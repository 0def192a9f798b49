import { toAmount } from "./amounts";

const SYMBOLS: Record<string, string> = {
  USD: "$", EUR: "€", GBP: "£", CNY: "¥", JPY: "¥", KRW: "₩", HKD: "$", SGD: "$", CAD: "$", AUD: "$",
};

/** The console's symbol for a currency code; an unknown or missing code counts as dollars. */
export function currencySymbolFor(code: unknown): string {
  const upper = typeof code === "string" && code ? code.toUpperCase() : "USD";
  return SYMBOLS[upper] ?? "$";
}

/** Symbol then exactly two decimals, no space and no thousands separator: "$12.50". */
export function formatMoney(value: unknown, symbol: string): string {
  return symbol + toAmount(value).toFixed(2);
}

/** "12" for whole amounts, "12.50" otherwise; the checkout's short form, without a symbol. */
export function formatMoneyCompact(value: number): string {
  if (!Number.isFinite(value)) return "0";
  return Number.isInteger(value) ? String(value) : value.toFixed(2);
}

/** The diners' form: the language's own way of writing the currency, or two decimals for an unknown code. */
export function localeMoneyFormat(language: string, currencyCode: string | null | undefined): (value: unknown) => string {
  const format = (() => {
    try {
      return new Intl.NumberFormat(language, { style: "currency", currency: currencyCode || "USD" });
    } catch {
      return new Intl.NumberFormat(language, { minimumFractionDigits: 2, maximumFractionDigits: 2 });
    }
  })();
  return (value) => format.format(toAmount(value));
}
