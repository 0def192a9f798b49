import { getDb } from "../store/db";
import type { LocalWrite } from "../sync/queue";
import { newUuid } from "../util/ids";
import { kitchenPrintEntry, kitchenPrintId } from "./entries";

/**
 * The local write that records a kitchen print as owed. An order already owing one keeps its entry
 * (and its place in line), so a later action never pushes an older debt back.
 */
export function kitchenPrintOwed(orderId: string, merchantId: string): LocalWrite {
  const table = getDb().owedWork;
  return {
    tables: [table],
    write: async () => {
      if (await table.get(kitchenPrintId(orderId))) return;
      await table.add(kitchenPrintEntry(orderId, merchantId, Date.now(), newUuid()));
    },
  };
}

/** Two local writes committed as one. */
export function bothWrites(first: LocalWrite, second: LocalWrite | null): LocalWrite {
  if (!second) return first;
  return { tables: [...first.tables, ...second.tables], write: async () => (await first.write(), second.write()) };
}
