import { useMemo } from "react";
import { api, useLocalLiveQuery, type ItemDetail } from "../../data";
import { priceLine, type PricedLine } from "../order/itemDetails";
import type { CartLine } from "../../../shared/menu/lines";

/** Details of the given items as the local store holds them, kept current as pulls change it. */
function useLiveDetails(ids: readonly string[]): ReadonlyMap<string, ItemDetail | null | undefined> | undefined {
  const wanted = [...new Set(ids)].sort().join(",");
  const { data } = useLocalLiveQuery(async () => {
    const list = wanted ? wanted.split(",") : [];
    const details = await Promise.all(list.map((id) => api.readLocalItemDetail(id)));
    return new Map(list.map((id, i) => [id, details[i]]));
  }, [wanted], { waitForBootstrap: false });
  return data;
}

/** The cart's lines at the prices the order will charge now. */
export function usePricedLines(lines: readonly CartLine[]): PricedLine[] {
  const details = useLiveDetails(lines.map((l) => l.item_id));
  return useMemo(() => lines.map((line) => priceLine(line, details?.get(line.item_id))), [lines, details]);
}

/** One item's details as they change; undefined while not known from the store alone. */
export function useLiveDetail(id: string | null): ItemDetail | null | undefined {
  return useLiveDetails(id ? [id] : [])?.get(id ?? "");
}
