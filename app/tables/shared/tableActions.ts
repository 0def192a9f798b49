import { api, invalidate, type PosTable } from "../../data";

export type TableAction = "reserve" | "unreserve" | "reset";

export type ActionOutcome = { ok: true; row: PosTable | null } | { ok: false; message: string | null };

const messageOf = (error: unknown): string | null => {
  if (typeof error === "string" && error) return error;
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === "string" && message ? message : null;
};

const CALLS: Record<TableAction, (tableId: string) => PromiseLike<{ data: unknown; error: unknown }>> = {
  reserve: (id) => api.reserveTable(id),
  unreserve: (id) => api.unreserveTable(id),
  reset: (id) => api.resetTable(id),
};

export const FAILURE_KEYS: Record<TableAction, string> = {
  reserve: "tables.failed_reserve",
  unreserve: "tables.failed_unreserve",
  reset: "tables.failed_reset",
};

/** Runs one table action on the backend; an error answer, a refusal or an exception is a failure. */
export async function runTableAction(action: TableAction, tableId: string): Promise<ActionOutcome> {
  try {
    const { data, error } = await CALLS[action](tableId);
    if (error) return { ok: false, message: messageOf(error) };
    invalidate("tables");
    return { ok: true, row: action === "reset" ? null : (data as PosTable | null) };
  } catch (failure) {
    return { ok: false, message: messageOf(failure) };
  }
}
