import { getOwedPrints } from "../service/owedPrints";
import { getDb } from "../store/db";
import type { OwedPrint } from "../store/records";
import { useLocalLiveQuery } from "./useLocalLiveQuery";

export interface QueuedPrint extends OwedPrint {
  order_number: string | null;
  table_number: string | null;
}

async function failedPrints(merchantId: string | null | undefined): Promise<QueuedPrint[]> {
  const failed = (await getOwedPrints(merchantId)).filter((owed) => (owed.failures?.length ?? 0) > 0);
  const orders = await getDb().orders.bulkGet(failed.map((owed) => owed.order_id));
  return failed.map((owed, i) => ({
    ...owed,
    order_number: orders[i]?.order_number ?? null,
    table_number: orders[i]?.table_number != null ? String(orders[i]!.table_number) : null,
  }));
}

/** The store's owed prints that a printer refused, oldest first; live as the local store changes. */
export function usePrintQueue(merchantId: string | null | undefined): QueuedPrint[] {
  const { data } = useLocalLiveQuery(() => failedPrints(merchantId), [merchantId], {
    enabled: !!merchantId,
    initialData: [],
    waitForBootstrap: false,
  });
  return data ?? [];
}
