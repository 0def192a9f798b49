import { useMemo } from "react";
import { readyToServe, useOrders } from "../../data";

const OPEN = ["PENDING", "CONFIRMED", "COMPLETED"];
const NONE: ReadonlySet<string> = new Set();

/** The tables whose food the kitchen bumped and staff have not yet served, from the local orders. */
export function useReadyTables(merchantId: string | null | undefined): ReadonlySet<string> {
  const { orders } = useOrders(merchantId, { status: OPEN, limit: 200 });
  return useMemo(() => {
    const ids = orders.filter(readyToServe).map((order) => order.table_id).filter((id): id is string => !!id);
    return ids.length ? new Set(ids) : NONE;
  }, [orders]);
}
