import { taxRate } from "../../orders";
import type { Merchant } from "../../data";

export type TaxType = "PERCENTAGE" | "FIXED";
export interface TaxRow {
  id: string;
  name: string;
  type: TaxType;
  value: number;
  license_number?: string;
}

export interface ProfileForm {
  id: string | null;
  name: string;
  slug: string;
  restaurant_type: string;
  currency_code: string;
  default_language_code: string;
  supported_languages: string[];
  taxes: TaxRow[];
  address: string;
  phone: string;
  email: string;
  logo_url: string;
  cover_image_url: string;
  order_number_type: "TIMESTAMP" | "SEQUENTIAL";
  timezone: string;
}

export interface LanguageRow {
  code: string;
  name: string;
  native_name: string;
  flag_emoji?: string | null;
}

export const RESTAURANT_TYPES = ["bistro", "cafe", "sushi", "burger", "pizza", "mexican", "asian", "indian", "bar", "diner"] as const;
export const CURRENCIES = ["USD", "EUR", "GBP", "CNY", "JPY", "CAD", "AUD"] as const;

export const FALLBACK_LANGUAGES: readonly LanguageRow[] = [
  { code: "en-US", name: "English", native_name: "English", flag_emoji: "🇺🇸" },
  { code: "zh-CN", name: "Chinese (Simplified)", native_name: "简体中文", flag_emoji: "🇨🇳" },
  { code: "fr-FR", name: "French", native_name: "Français", flag_emoji: "🇫🇷" },
  { code: "es-ES", name: "Spanish", native_name: "Español", flag_emoji: "🇪🇸" },
  { code: "ja-JP", name: "Japanese", native_name: "日本語", flag_emoji: "🇯🇵" },
  { code: "ko-KR", name: "Korean", native_name: "한국어", flag_emoji: "🇰🇷" },
  { code: "th-TH", name: "Thai", native_name: "ไทย", flag_emoji: "🇹🇭" },
  { code: "vi-VN", name: "Vietnamese", native_name: "Tiếng Việt", flag_emoji: "🇻🇳" },
];



/** "(UTC-3:30)" style label of a zone's current offset; "(UTC+0)" when it cannot be worked out. */
export function offsetLabel(zone: string, at = new Date()): string {
  if (!zone) return "(UTC+0)";
  try {
    const part = new Intl.DateTimeFormat("en-US", { timeZone: zone, timeZoneName: "shortOffset" })
      .formatToParts(at).find((p) => p.type === "timeZoneName")?.value;
    return part ? `(${part.replace("GMT", "UTC")})` : "(UTC+0)";
  } catch {
    return "(UTC+0)";
  }
}

/** Older names the platform's list still uses for zones the IANA database has since renamed. */
const CURRENT_NAMES: Readonly<Record<string, string>> = {
  "Africa/Asmera": "Africa/Asmara", "America/Buenos_Aires": "America/Argentina/Buenos_Aires",
  "America/Catamarca": "America/Argentina/Catamarca", "America/Coral_Harbour": "America/Atikokan",
  "America/Cordoba": "America/Argentina/Cordoba", "America/Godthab": "America/Nuuk",
  "America/Indianapolis": "America/Indiana/Indianapolis", "America/Jujuy": "America/Argentina/Jujuy",
  "America/Louisville": "America/Kentucky/Louisville", "America/Mendoza": "America/Argentina/Mendoza",
  "Asia/Calcutta": "Asia/Kolkata", "Asia/Katmandu": "Asia/Kathmandu", "Asia/Rangoon": "Asia/Yangon",
  "Asia/Saigon": "Asia/Ho_Chi_Minh", "Atlantic/Faeroe": "Atlantic/Faroe", "Europe/Kiev": "Europe/Kyiv",
  "Pacific/Enderbury": "Pacific/Kanton", "Pacific/Ponape": "Pacific/Pohnpei", "Pacific/Truk": "Pacific/Chuuk",
};

/** Every IANA zone the platform knows, by its current name, UTC first. */
export function zoneNames(supported: () => string[] = () => Intl.supportedValuesOf("timeZone")): string[] {
  let names: string[] = [];
  try {
    names = supported();
  } catch {
    // A platform without the list still offers UTC and the zone it runs in.
    names = [Intl.DateTimeFormat().resolvedOptions().timeZone];
  }
  const current = new Set(names.map((name) => CURRENT_NAMES[name] ?? name));
  current.delete("UTC");
  return ["UTC", ...[...current].filter(Boolean).sort()];
}

let zoneOptions: { value: string; label: string; rightLabel: string }[] | null = null;

/** The zone list, named as IANA names them (spaces for underscores), with offsets worked out once. */
export function timeZoneOptions() {
  zoneOptions ??= zoneNames().map((value) => ({ value, label: value.replace(/_/g, " "), rightLabel: offsetLabel(value) }));
  return zoneOptions;
}

export function normalizeTimeZone(zone: unknown): string {
  return (typeof zone === "string" ? zone.trim() : "") || "UTC";
}

export function newTax(now = Date.now()): TaxRow {
  return { id: `tax-${now}`, name: "", type: "PERCENTAGE", value: 8 };
}

/** Unparsable or negative text counts as 0. */
/**
 * The percentage a tax row will be charged at, when that differs from what its field shows: the
 * order model reads a percentage below 1 as a fraction (0.5 is 50 %).
 */
export function rateReadAsFraction(tax: Pick<TaxRow, "type" | "value">): number | null {
  if (tax.type !== "PERCENTAGE" || !(tax.value > 0 && tax.value < 1)) return null;
  return taxRate(tax);
}

/** "VAT 50%, City 2%": the rows whose value below 1 is charged as a fraction, for the question before saving. */
export function fractionRatesLabel(taxes: readonly TaxRow[]): string {
  return taxes.flatMap((tax) => {
    const rate = rateReadAsFraction(tax);
    return rate === null ? [] : [`${tax.name || "Tax"} ${rate}%`];
  }).join(", ");
}

export function parseTaxValue(text: string): number {
  const value = Number.parseFloat(text);
  return Number.isFinite(value) && value >= 0 ? value : 0;
}

export const EMPTY_FORM: ProfileForm = {
  id: null, name: "", slug: "", restaurant_type: "", currency_code: "USD", default_language_code: "en-US",
  supported_languages: [], taxes: [], address: "", phone: "", email: "", logo_url: "", cover_image_url: "",
  order_number_type: "TIMESTAMP", timezone: normalizeTimeZone(Intl.DateTimeFormat().resolvedOptions().timeZone),
};

type StoredMerchant = Merchant & Partial<Record<"address" | "phone" | "email" | "logo_url" | "cover_image_url", string | null>>;

export function formOf(merchant: StoredMerchant, now = Date.now()): ProfileForm {
  const text = (value: unknown) => (typeof value === "string" ? value : "");
  const taxes = Array.isArray(merchant.taxes) ? merchant.taxes : [];
  return {
    id: merchant.id ?? null,
    name: text(merchant.name),
    slug: text(merchant.slug),
    restaurant_type: text(merchant.restaurant_type),
    currency_code: text(merchant.currency_code) || "USD",
    default_language_code: text(merchant.default_language_code) || "en-US",
    supported_languages: Array.isArray(merchant.supported_languages) ? [...merchant.supported_languages] : [],
    taxes: taxes.map((tax, index) => {
      const row = tax as unknown as Partial<TaxRow>;
      return {
        id: row.id || `tax-${index}-${now}`,
        name: text(row.name),
        type: row.type === "FIXED" ? "FIXED" : "PERCENTAGE",
        value: Number(row.value) || 0,
        ...(row.license_number ? { license_number: row.license_number } : {}),
      };
    }),
    address: text(merchant.address),
    phone: text(merchant.phone),
    email: text(merchant.email),
    logo_url: text(merchant.logo_url),
    cover_image_url: text(merchant.cover_image_url),
    order_number_type: merchant.order_number_type === "SEQUENTIAL" ? "SEQUENTIAL" : "TIMESTAMP",
    timezone: normalizeTimeZone(merchant.timezone),
  };
}

/** The fields saved, taxes without their page ids. */
export function payloadOf(form: ProfileForm) {
  const { id: _id, taxes, timezone, ...rest } = form;
  return { ...rest, taxes: taxes.map(({ id: _tax, ...tax }) => tax), timezone: normalizeTimeZone(timezone) };
}

/** Choosing a default language also makes it supported. */
export function withDefaultLanguage(form: ProfileForm, code: string): ProfileForm {
  const supported = form.supported_languages.includes(code) ? form.supported_languages : [...form.supported_languages, code];
  return { ...form, default_language_code: code, supported_languages: supported };
}

/** Toggles a supported language; null when the toggle would remove the default one. */
export function toggleLanguage(form: ProfileForm, code: string): ProfileForm | null {
  if (!form.supported_languages.includes(code)) return { ...form, supported_languages: [...form.supported_languages, code] };
  if (code === form.default_language_code) return null;
  return { ...form, supported_languages: form.supported_languages.filter((c) => c !== code) };
}
