import type { PosTable } from "../../data";
import { tableShape, type TableShape } from "./shapes";
import { newTableToken } from "./tableToken";

export const NEW_SECTION = "NEW";

export interface TableForm {
  id?: string;
  table_number: string;
  capacity: string;
  local: string;
  newSection: string;
  table_shape: TableShape;
  is_active: boolean;
  qr_code_token: string;
}

export const EMPTY_FORM: TableForm = {
  table_number: "", capacity: "4", local: "", newSection: "", table_shape: "square", is_active: true, qr_code_token: "",
};

export const formOf = (table: PosTable): TableForm => ({
  id: table.id,
  table_number: String(table.table_number ?? ""),
  capacity: String(table.capacity ?? 4),
  local: table.local ?? "",
  newSection: "",
  table_shape: tableShape(table.table_shape),
  is_active: table.is_active !== false,
  qr_code_token: table.qr_code_token ?? "",
});

/** A capacity that does not read as an integer counts as 1, as the number field's minimum. */
export function capacityOf(text: string): number {
  const value = Number.parseInt(text, 10);
  return Number.isFinite(value) ? value : 1;
}

export type FormProblem = "number_required" | "capacity_min" | "section_required";

/** Checks the form before it reaches the backend, so staff read a clear message rather than a database error. */
export function formProblem(form: TableForm): FormProblem | null {
  if (!form.table_number.trim()) return "number_required";
  if (capacityOf(form.capacity) < 1) return "capacity_min";
  if (form.local === NEW_SECTION && !form.newSection.trim()) return "section_required";
  return null;
}

/** The row saved for the form; a new table also gets its token, which an edit never changes. */
export function rowOf(form: TableForm, merchantId: string, token = newTableToken): Partial<PosTable> {
  const section = (form.local === NEW_SECTION ? form.newSection : form.local).trim();
  const row: Partial<PosTable> = {
    merchant_id: merchantId,
    table_number: form.table_number.trim(),
    capacity: capacityOf(form.capacity),
    local: section || null,
    table_shape: form.table_shape || "square",
    is_active: form.is_active,
  };
  return form.id ? row : { ...row, qr_code_token: token() };
}

/** Cards order: by the leading integer when both numbers have one, else as text. */
export function compareTableNumbers(a: string, b: string): number {
  const x = Number.parseInt(a, 10);
  const y = Number.parseInt(b, 10);
  if (Number.isFinite(x) && Number.isFinite(y) && x !== y) return x - y;
  return a.localeCompare(b);
}
