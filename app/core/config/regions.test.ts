import { afterEach, describe, expect, it, vi } from "vitest";
import { loadRegionOptions, mergeRegionCatalogue, normalizeRegion, readStoredRegion, regionOptions, storeRegion } from "./regions";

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
    expect(merged[0]).toEqual(regionOptions[0]);
    expect(merged[1]).toEqual({ value: "eu", label: "Europe & UK", description: regionOptions[1]!.description });
  });

  it("fails with the status of an unsuccessful fetch", async () => {
    vi.stubGlobal("fetch", async () => new Response("nope", { status: 503 }));
    await expect(loadRegionOptions()).rejects.toThrow("Failed to fetch region config: 503");
  });

  it("answers the merged list on success", async () => {
    vi.stubGlobal("fetch", async () => Response.json({ as: { name: "Asia Pacific" } }));
    const options = await loadRegionOptions();
    expect(options[2]!.label).toBe("Asia Pacific");
  });
});
