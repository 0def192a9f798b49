import { productSettings } from "./productSettings";

export type RegionCode = "na" | "eu" | "as" | "ot";

export interface RegionOption {
  value: RegionCode;
  label: string;
  description: string;
}

const STORAGE_KEY = "auth_region";
const DEFAULT_REGION: RegionCode = "na";

export const regionOptions: readonly RegionOption[] = Object.freeze([
  { value: "na", label: "North America", description: "USA, Canada, Mexico" },
  { value: "eu", label: "Europe", description: "UK, Germany, France, and other EU countries" },
  { value: "as", label: "Asia", description: "Japan, China, Korea, Southeast Asia" },
  { value: "ot", label: "Other", description: "Australia, South America, Africa, and other regions" },
]);

export function normalizeRegion(value: unknown): RegionCode {
  const code = String(value ?? "").trim().toLowerCase();
  return regionOptions.some((option) => option.value === code) ? (code as RegionCode) : DEFAULT_REGION;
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

type RemoteCatalogue = Record<string, { name?: unknown; description?: unknown } | undefined>;

const nonEmpty = (value: unknown, fallback: string): string => {
  const text = typeof value === "string" ? value.trim() : "";
  return text || fallback;
};

/** Built-in codes in built-in order; remote texts replace the built-in ones only when non-blank. */
export function mergeRegionCatalogue(remote: unknown): RegionOption[] {
  const entries = remote && typeof remote === "object" ? (remote as RemoteCatalogue) : {};
  return regionOptions.map((option) => {
    const entry = entries[option.value];
    return {
      value: option.value,
      label: nonEmpty(entry?.name, option.label),
      description: nonEmpty(entry?.description, option.description),
    };
  });
}

export async function loadRegionOptions(signal?: AbortSignal): Promise<RegionOption[]> {
  const response = await fetch(productSettings.regionCatalogueUrl, { signal, cache: "no-cache" });
  if (!response.ok) throw new Error(`Failed to fetch region config: ${response.status}`);
  return mergeRegionCatalogue(await response.json());
}
