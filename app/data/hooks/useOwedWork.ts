import { receiptPayload } from "../owed/entries";
import { getOwedWork } from "../service/owedWork";
import { getDb } from "../store/db";
import type { OwedKitchenPrint, OwedReceipt, OwedWork } from "../store/records";
import { useLocalLiveQuery } from "./useLocalLiveQuery";

/** An owed entry with the order it is for, as lists name it. */
export type ListedOwedWork = OwedWork & { order_number: string | null; table_number: string | null };

/** The order's number and table as the entry's own receipt names them, for an order this console does not hold. */
function printedNames(entry: OwedWork): { order_number: string | null; table_number: string | null } | null {
  if (entry.kind === "receipt") return entry.payload;
  const receipt = entry.kind === "payment" ? entry.payload.follow_ups.receipt : null;
  return receipt && receiptPayload(receipt, null);
}

async function listed(merchantId: string | null | undefined): Promise<ListedOwedWork[]> {
  const entries = await getOwedWork(merchantId);
  const orders = await getDb().orders.bulkGet(entries.map((entry) => entry.order_id));
  return entries.map((entry, i) => {
    const order = orders[i];
    const receipt = printedNames(entry);
    return {
      ...entry,
      order_number: order?.order_number ?? receipt?.order_number ?? null,
      table_number: order?.table_number != null ? String(order.table_number) : (receipt?.table_number ?? null),
    };
  });
}

const NONE: ListedOwedWork[] = [];

/** Everything the store's console still owes, oldest first; live as the local store changes. */
export function useOwedWork(merchantId: string | null | undefined): ListedOwedWork[] {
  const { data } = useLocalLiveQuery(() => listed(merchantId), [merchantId], { enabled: !!merchantId, initialData: NONE, waitForBootstrap: false });
  return data ?? NONE;
}

/** What a printer refused and still waits: kitchen tickets and receipts, each oldest first. */
export interface PrintQueue {
  tickets: (OwedKitchenPrint & ListedOwedWork)[];
  receipts: (OwedReceipt & ListedOwedWork)[];
}

/** The print failures among the owed work (the header's badge and the printer settings show them). */
export function usePrintQueue(merchantId: string | null | undefined): PrintQueue {
  const owed = useOwedWork(merchantId);
  return {
    tickets: owed.filter((entry): entry is OwedKitchenPrint & ListedOwedWork => entry.kind === "kitchen-print" && (entry.payload.failures?.length ?? 0) > 0),
    receipts: owed.filter((entry): entry is OwedReceipt & ListedOwedWork => entry.kind === "receipt" && entry.state === "failed"),
  };
}
