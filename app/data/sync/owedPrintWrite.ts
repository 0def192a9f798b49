import { getDb } from "../store/db";
import { newUuid } from "../util/ids";
import type { LocalWrite } from "./queue";

/**
 * The local write that records a kitchen print as owed. An order already owing one keeps its record
 * (and its place in line), so a later action never pushes an older debt back.
 */
export function owedPrintWrite(orderId: string, merchantId: string): LocalWrite {
  const table = getDb().owedPrints;
  return {
    tables: [table],
    write: async () => {
      if (await table.get(orderId)) return;
      await table.add({ order_id: orderId, merchant_id: merchantId, created_at: Date.now(), claim_id: newUuid(), sent: [] });
    },
  };
}
