import { shownStatus } from "./status";

/** Moving a party to another table, or joining another table's bill to this one. */
export type TransferKind = "move" | "merge";

interface TransferTable {
  id: string;
  status?: string | null;
  detailedStatus?: string | null;
  current_session_id?: string | null;
  is_active?: boolean | null;
  deleted_at?: string | null;
}

const inService = (table: TransferTable) => table.is_active !== false && !table.deleted_at;

/** Only a table with a party seated at it has something to move or to merge. */
export const canTransfer = (table: TransferTable): boolean => inService(table) && !!table.current_session_id;

/**
 * The tables a dialog offers: a move goes only to a free table (a reserved one is held for someone
 * else); a merge takes another table that has a party seated. The backend checks the same again.
 */
export function transferTargets<T extends TransferTable>(kind: TransferKind, from: TransferTable, tables: readonly T[]): T[] {
  return tables.filter((table) => {
    if (table.id === from.id || !inService(table)) return false;
    if (kind === "move") return shownStatus(table) === "AVAILABLE" && !table.current_session_id;
    return !!table.current_session_id;
  });
}
