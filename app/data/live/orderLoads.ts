import { backendClient } from "../../core/backend";
import type { Order } from "../store/records";
import { mergeOrders } from "../sync";

type EventRecord = { id?: string; [field: string]: unknown };

interface Batch {
  records: Map<string, EventRecord>;
  done: Promise<void>;
}

/** Reads a batch of orders with their lines; an order the server does not answer keeps the event's record. */
async function storeOrders(records: Map<string, EventRecord>): Promise<void> {
  const { data, error } = await backendClient.from("orders").select("*, order_items(*)").in("id", [...records.keys()]);
  if (error) console.error("[GatewayWS] reading the orders of live events failed:", error.message ?? error);
  const fresh = new Map(((data as Order[] | null) ?? []).map((order) => [order.id, order]));
  await mergeOrders([...records].map(([id, record]) => fresh.get(id) ?? (record as Order)));
}

/**
 * Returns the loader of orders named by live events: one read is in flight at a time, and the events
 * that arrive meanwhile are read together in the next, so a rush costs a few queries rather than one
 * per event. A call settles once its order is in the local store.
 */
export function createOrderLoader(store: (records: Map<string, EventRecord>) => Promise<void> = storeOrders) {
  let forming: Batch | null = null;
  let previous: Promise<void> = Promise.resolve();
  return (record: EventRecord & { id: string }): Promise<void> => {
    if (!forming) {
      const batch: Batch = { records: new Map(), done: Promise.resolve() };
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
