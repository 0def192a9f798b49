import { translate } from "../i18n/i18n";
import { productSettings } from "./productSettings";

export type RegionCode = "na" | "eu" | "as" | "ot";

export interface RegionOption {
  value: RegionCode;
  label: string;
  description: string;
}

const STORAGE_KEY = "auth_region";
const DEFAULT_REGION: RegionCode = "na";

const REGION_CODES: readonly RegionCode[] = ["na", "eu", "as", "ot"];

/** The built-in regions, named from the catalogue in the reader's language. */
export const regionOptions = (t: (key: string) => string = translate): RegionOption[] =>
  REGION_CODES.map((value) => ({ value, label: t(`register.region_${value}`), description: t(`register.region_${value}_desc`) }));

export function normalizeRegion(value: unknown): RegionCode {
  const code = String(value ?? "").trim().toLowerCase();
  return (REGION_CODES as readonly string[]).includes(code) ? (code as RegionCode) : DEFAULT_REGION;
}

export function readStoredRegion(): RegionCode {
  try {
    return normalizeRegion(localStorage.getItem(STORAGE_KEY));
  } catch {
    return DEFAULT_REGION;
  }
}

export function storeRegion(code: string): void {
  try {
    localStorage.setItem(STORAGE_KEY, normalizeRegion(code));
  } catch {
    // A private or full storage only loses the preference.
  }
}

/** The region an account was registered in, kept in its user metadata; null when it names none. */
export function accountRegion(session: { user?: { user_metadata?: Record<string, unknown> } } | null | undefined): RegionCode | null {
  const code = session?.user?.user_metadata?.region;
  return typeof code === "string" && code.trim() ? normalizeRegion(code) : null;
}

export interface StoreDefaults {
  currencyCode: string;
  timezone: string;
  languageCode: string;
  supportedLanguages: string[];
}

interface RegionDefaults {
  currencyCode: string;
  timezone: string;
  languageCode: string;
  /** Zones of the region: the computer's own zone is kept when it starts with one of these. */
  zonePrefixes: readonly string[];
}

const REGION_DEFAULTS: Readonly<Record<RegionCode, RegionDefaults>> = {
  na: { currencyCode: "USD", timezone: "America/New_York", languageCode: "en-US", zonePrefixes: ["America/", "Pacific/Honolulu"] },
  eu: { currencyCode: "EUR", timezone: "Europe/Paris", languageCode: "fr-FR", zonePrefixes: ["Europe/"] },
  as: { currencyCode: "CNY", timezone: "Asia/Shanghai", languageCode: "zh-CN", zonePrefixes: ["Asia/"] },
  ot: { currencyCode: "USD", timezone: "UTC", languageCode: "en-US", zonePrefixes: ["Australia/", "Pacific/", "Africa/", "America/", "Atlantic/", "Indian/"] },
};

/** Zones whose country pays in a currency other than its region's. */
const ZONE_CURRENCY: Readonly<Record<string, string>> = {
  "Europe/London": "GBP",
  "Asia/Tokyo": "JPY",
  "America/Toronto": "CAD", "America/Vancouver": "CAD", "America/Edmonton": "CAD", "America/Winnipeg": "CAD",
  "America/Halifax": "CAD", "America/St_Johns": "CAD", "America/Regina": "CAD",
};

const currencyOfZone = (zone: string, fallback: string) =>
  ZONE_CURRENCY[zone] ?? (zone.startsWith("Australia/") ? "AUD" : fallback);

/**
 * What a new store starts with in a region: its currency, its language (beside English, in which the
 * templates are written), and the computer's own time zone when it lies in the region, else the region's.
 */
export function regionStoreDefaults(region: RegionCode, machineZone: string | undefined): StoreDefaults {
  const defaults = REGION_DEFAULTS[region];
  const zone = machineZone && defaults.zonePrefixes.some((prefix) => machineZone.startsWith(prefix)) ? machineZone : defaults.timezone;
  const currencyCode = currencyOfZone(zone, defaults.currencyCode);
  const languages = defaults.languageCode === "en-US" ? ["en-US"] : [defaults.languageCode, "en-US"];
  return { currencyCode, timezone: zone, languageCode: defaults.languageCode, supportedLanguages: languages };
}

type RemoteCatalogue = Record<string, { name?: unknown; description?: unknown } | undefined>;

const nonEmpty = (value: unknown, fallback: string): string => {
  const text = typeof value === "string" ? value.trim() : "";
  return text || fallback;
};

/**
 * Built-in codes in built-in order; the deployment's own texts replace the catalogue's only when
 * non-blank.
 */
export function mergeRegionCatalogue(remote: unknown, t?: (key: string) => string): RegionOption[] {
  const entries = remote && typeof remote === "object" ? (remote as RemoteCatalogue) : {};
  return regionOptions(t).map((option) => {
    const entry = entries[option.value];
    return {
      value: option.value,
      label: nonEmpty(entry?.name, option.label),
      description: nonEmpty(entry?.description, option.description),
    };
  });
}

/** The deployment's region texts, as its region document gives them. */
export async function loadRegionCatalogue(signal?: AbortSignal): Promise<unknown> {
  const response = await fetch(productSettings.regionCatalogueUrl, { signal, cache: "no-cache" });
  if (!response.ok) throw new Error(`Failed to fetch region config: ${response.status}`);
  return response.json();
}
