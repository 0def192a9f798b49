import { getFailedReceipts } from "../service/failedReceipts";
import { getOwedPrints } from "../service/owedPrints";
import { getDb } from "../store/db";
import type { FailedReceipt, OwedPrint } from "../store/records";
import { useLocalLiveQuery } from "./useLocalLiveQuery";

export interface QueuedPrint extends OwedPrint {
  order_number: string | null;
  table_number: string | null;
}

/** What the print queue shows: kitchen tickets and receipts a printer refused, each oldest first. */
export interface PrintQueue {
  tickets: QueuedPrint[];
  receipts: FailedReceipt[];
}

const EMPTY: PrintQueue = { tickets: [], receipts: [] };

async function failedTickets(merchantId: string | null | undefined): Promise<QueuedPrint[]> {
  const failed = (await getOwedPrints(merchantId)).filter((owed) => (owed.failures?.length ?? 0) > 0);
  const orders = await getDb().orders.bulkGet(failed.map((owed) => owed.order_id));
  return failed.map((owed, i) => ({
    ...owed,
    order_number: orders[i]?.order_number ?? null,
    table_number: orders[i]?.table_number != null ? String(orders[i]!.table_number) : null,
  }));
}

async function printQueue(merchantId: string | null | undefined): Promise<PrintQueue> {
  const [tickets, receipts] = await Promise.all([failedTickets(merchantId), getFailedReceipts(merchantId)]);
  return { tickets, receipts };
}

/** The store's print queue; live as the local store changes. */
export function usePrintQueue(merchantId: string | null | undefined): PrintQueue {
  const { data } = useLocalLiveQuery(() => printQueue(merchantId), [merchantId], {
    enabled: !!merchantId,
    initialData: EMPTY,
    waitForBootstrap: false,
  });
  return data ?? EMPTY;
}
