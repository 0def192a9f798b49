import type { Merchant, Station } from "./store/records";

/** One of the store's ordered lists as stored, skipping anything that is not a named entry. */
function namedList(list: unknown): Station[] {
  if (!Array.isArray(list)) return [];
  return list.filter((s): s is Station => !!s && typeof s.id === "string" && s.id !== "" && typeof s.name === "string");
}

/** The store's kitchen stations. */
export const storeStations = (merchant: Merchant | null | undefined): Station[] => namedList(merchant?.stations);

/** The store's courses, in serving order. */
export const storeCourses = (merchant: Merchant | null | undefined): Station[] => namedList(merchant?.courses);

/** The name of one of the store's stations, or null for none or one no longer listed. */
export function stationName(stations: readonly Station[], id: string | null | undefined): string | null {
  return stations.find((s) => s.id === id)?.name ?? null;
}
