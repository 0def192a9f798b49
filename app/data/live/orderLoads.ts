import { backendClient } from "../../core/backend";
import type { Order } from "../store/records";
import { mergeOrders, type OrderMergeOutcome } from "../sync";

type EventRecord = { id?: string; [field: string]: unknown };

type Store = (records: Map<string, EventRecord>) => Promise<OrderMergeOutcome>;

interface Batch {
  records: Map<string, EventRecord>;
  done: Promise<OrderMergeOutcome>;
}

/** Reads a batch of orders with their lines; an order the server does not answer keeps the event's record. */
async function storeOrders(records: Map<string, EventRecord>): Promise<OrderMergeOutcome> {
  const { data, error } = await backendClient.from("orders").select("*, order_items(*)").in("id", [...records.keys()]);
  if (error) console.error("[GatewayWS] reading the orders of live events failed:", error.message ?? error);
  const fresh = new Map(((data as Order[] | null) ?? []).map((order) => [order.id, order]));
  return mergeOrders([...records].map(([id, record]) => fresh.get(id) ?? (record as Order)));
}

/**
 * Returns the loader of orders named by live events: one read is in flight at a time, and the events
 * that arrive meanwhile are read together in the next, so a rush costs a few queries rather than one
 * per event. A call settles once its order is in the local store, with what its batch's merge did.
 */
export function createOrderLoader(store: Store = storeOrders) {
  let forming: Batch | null = null;
  let previous: Promise<unknown> = Promise.resolve();
  return (record: EventRecord & { id: string }): Promise<OrderMergeOutcome> => {
    if (!forming) {
      const batch = { records: new Map() } as Batch;
      batch.done = previous.then(() => {
        if (forming === batch) forming = null;
        return store(batch.records);
      });
      previous = batch.done.catch(() => undefined);
      forming = batch;
    }
    forming.records.set(record.id, record);
    return forming.done;
  };
}
