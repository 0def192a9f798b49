import { backendClient } from "../../core/backend";
import { refusalOfAnswer } from "../../core/i18n/refusals";
import { getDb } from "../store/db";
import { isRemoved, type Printer } from "../store/records";
import { applyRemoteRow } from "../sync";
import { nowIso } from "../util/env";

const byCreatedAt = (a: Printer, b: Printer) => String(a.created_at ?? "").localeCompare(String(b.created_at ?? ""));

async function writeThrough(row: Printer | null | undefined): Promise<void> {
  try {
    await applyRemoteRow("printers", row);
  } catch {
    // The local copy catches up on the next pull.
  }
}

export async function localActivePrinters(merchantId: string): Promise<Printer[]> {
  const rows = await getDb().printers.where("merchant_id").equals(merchantId).toArray();
  return rows.filter((p) => !isRemoved(p)).sort(byCreatedAt);
}

/** The store's printers read from the backend into the local store; throws when they could not be read. */
export async function pullPrinters(merchantId: string): Promise<Printer[]> {
  const { data, error } = await backendClient.from("printers").select("*").eq("merchant_id", merchantId).order("created_at");
  if (error || !Array.isArray(data)) throw new Error(error?.message || "Printers could not be read");
  for (const row of data as Printer[]) await writeThrough(row);
  return (data as Printer[]).filter((p) => !isRemoved(p));
}

export async function syncPrinters(merchantId: string): Promise<Printer[]> {
  return pullPrinters(merchantId).catch(() => []);
}

export async function getPrinters(merchantId: string, force = false): Promise<Printer[]> {
  if (!merchantId) return [];
  if (!force) {
    const local = await localActivePrinters(merchantId);
    if (local.length > 0) return local;
  }
  return syncPrinters(merchantId);
}

export async function createPrinter(fields: Partial<Printer>) {
  const result = await backendClient.from("printers").insert(fields).select().single();
  if (!result.error) await writeThrough(result.data as Printer);
  return result;
}

export async function updatePrinter(id: string, fields: Partial<Printer>) {
  const result = await backendClient.from("printers").update(fields).eq("id", id).select().single();
  if (!result.error) await writeThrough(result.data as Printer);
  return result;
}

export async function deletePrinter(id: string) {
  const result = await backendClient.from("printers").update({ is_active: false, updated_at: nowIso() }).eq("id", id).select().maybeSingle();
  if (result.error) return result;
  if (result.data) await writeThrough(result.data as Printer);
  else await getDb().printers.delete(id).catch(() => undefined);
  return result;
}

/** Logs a "No sale" opening of the cash drawer on one drawer printer; the drawer opens only after this. */
export async function recordNoSale(printerId: string): Promise<{ error: string | null }> {
  const { data, error } = await backendClient.rpc("record_no_sale", { p_printer_id: printerId });
  const answer = data as { success?: boolean; message?: string } | null;
  if (error) return { error: error.message ?? String(error) };
  return answer?.success ? { error: null } : { error: refusalOfAnswer(answer) ?? "No sale could not be logged" };
}
