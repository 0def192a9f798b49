import { afterEach, describe, expect, it, vi } from "vitest";
import { accountRegion, loadRegionCatalogue, mergeRegionCatalogue, normalizeRegion, readStoredRegion, regionOptions, regionStoreDefaults, storeRegion } from "./regions";

function memoryStorage(initial: Record<string, string> = {}) {
  const map = new Map(Object.entries(initial));
  return { getItem: (k: string) => map.get(k) ?? null, setItem: (k: string, v: string) => void map.set(k, v), map };
}

describe("regions", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ["EU ", "eu"],
    [" As", "as"],
    ["xx", "na"],
    ["", "na"],
    [null, "na"],
  ])("normalises %j to %s", (input, expected) => {
    expect(normalizeRegion(input)).toBe(expected);
  });

  it("reads and stores the normalised code, falling back to na when storage fails", () => {
    const storage = memoryStorage({ auth_region: "EU " });
    vi.stubGlobal("localStorage", storage);
    expect(readStoredRegion()).toBe("eu");
    storeRegion(" OT");
    expect(storage.map.get("auth_region")).toBe("ot");
    vi.stubGlobal("localStorage", { getItem: () => { throw new Error("denied"); }, setItem: () => { throw new Error("denied"); } });
    expect(readStoredRegion()).toBe("na");
    expect(() => storeRegion("eu")).not.toThrow();
  });

  it("merges the remote catalogue over the built-in order, ignoring blank texts and unknown codes", () => {
    const merged = mergeRegionCatalogue({
      eu: { name: "  Europe & UK ", description: "" },
      na: { name: "   " },
      zz: { name: "Mars" },
    });
    expect(merged.map((r) => r.value)).toEqual(["na", "eu", "as", "ot"]);
    expect(merged[0]).toEqual({ value: "na", label: "North America", description: "USA, Canada, Mexico" });
    expect(merged[1]).toEqual({ value: "eu", label: "Europe & UK", description: regionOptions()[1]!.description });
  });

  it("names the built-in regions in the reader's language", () => {
    const french: Record<string, string> = { "register.region_ot": "Autres", "register.region_ot_desc": "Australie, Amérique du Sud, Afrique et autres régions" };
    expect(mergeRegionCatalogue(null, (key) => french[key] ?? key)[3]).toEqual({ value: "ot", label: "Autres", description: "Australie, Amérique du Sud, Afrique et autres régions" });
  });

  it("fails with the status of an unsuccessful fetch", async () => {
    vi.stubGlobal("fetch", async () => new Response("nope", { status: 503 }));
    await expect(loadRegionCatalogue()).rejects.toThrow("Failed to fetch region config: 503");
  });

  it("answers the deployment's texts on success", async () => {
    vi.stubGlobal("fetch", async () => Response.json({ as: { name: "Asia Pacific" } }));
    expect(mergeRegionCatalogue(await loadRegionCatalogue())[2]!.label).toBe("Asia Pacific");
  });
});

describe("a new store's defaults from its region", () => {
  it.each([
    ["eu", "Europe/Paris", { currencyCode: "EUR", timezone: "Europe/Paris", languageCode: "fr-FR", supportedLanguages: ["fr-FR", "en-US"] }],
    ["eu", "Europe/London", { currencyCode: "GBP", timezone: "Europe/London", languageCode: "fr-FR" }],
    ["eu", "UTC", { currencyCode: "EUR", timezone: "Europe/Paris" }],
    ["eu", undefined, { currencyCode: "EUR", timezone: "Europe/Paris" }],
    ["na", "America/Chicago", { currencyCode: "USD", timezone: "America/Chicago", supportedLanguages: ["en-US"] }],
    ["na", "America/Toronto", { currencyCode: "CAD", timezone: "America/Toronto" }],
    ["na", "Asia/Tokyo", { currencyCode: "USD", timezone: "America/New_York" }],
    ["as", "Asia/Tokyo", { currencyCode: "JPY", timezone: "Asia/Tokyo", languageCode: "zh-CN" }],
    ["as", "Europe/Berlin", { currencyCode: "CNY", timezone: "Asia/Shanghai" }],
    ["ot", "Australia/Sydney", { currencyCode: "AUD", timezone: "Australia/Sydney", languageCode: "en-US" }],
    ["ot", "Etc/UTC", { currencyCode: "USD", timezone: "UTC" }],
  ] as const)("%s on a computer in %s", (region, zone, expected) => {
    expect(regionStoreDefaults(region, zone)).toMatchObject(expected);
  });

  it("reads the account's region from its metadata, and none when it has none", () => {
    expect(accountRegion({ user: { user_metadata: { region: " EU " } } })).toBe("eu");
    expect(accountRegion({ user: { user_metadata: {} } })).toBeNull();
    expect(accountRegion(null)).toBeNull();
  });
});
