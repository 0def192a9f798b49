import type { Merchant, Station } from "./store/records";

/** The store's stations as stored, skipping anything that is not a named station. */
export function storeStations(merchant: Merchant | null | undefined): Station[] {
  const list: unknown = merchant?.stations;
  if (!Array.isArray(list)) return [];
  return list.filter((s): s is Station => !!s && typeof s.id === "string" && s.id !== "" && typeof s.name === "string");
}

/** The name of one of the store's stations, or null for none or one no longer listed. */
export function stationName(stations: readonly Station[], id: string | null | undefined): string | null {
  return stations.find((s) => s.id === id)?.name ?? null;
}
