/** How each table status is labelled and coloured wherever a table is drawn: floor, panels and picker alike. */
export type StatusTone = "blue" | "green" | "red" | "orange" | "slate";

export interface TableStatusStyle {
  labelKey: string;
  tone: StatusTone;
}

const STYLES: Record<string, TableStatusStyle> = {
  AVAILABLE: { labelKey: "tables.available", tone: "green" },
  ACTIVE: { labelKey: "tables.occupied", tone: "blue" },
  SERVICE_NEEDED: { labelKey: "tables.service", tone: "red" },
  BILL_REQUESTED: { labelKey: "tables.bill", tone: "orange" },
  RESERVED: { labelKey: "tables.reserved", tone: "slate" },
};

/** Every status a table can have, in the order a legend lists them. */
export const TABLE_STATUSES = Object.keys(STYLES);

const UNKNOWN: TableStatusStyle = { labelKey: "tables.unknown", tone: "slate" };

export const tableStatusStyle = (status: string): TableStatusStyle => STYLES[status] ?? UNKNOWN;

/** The status a view shows: the detailed one when read with the tables, else the stored one, upper-cased. */
export function shownStatus(table: { detailedStatus?: string | null; status?: string | null }): string {
  return String(table.detailedStatus || table.status || "AVAILABLE").toUpperCase();
}

/** Only a free table can be reserved: a reservation over an open session would later free seated diners. */
export const canReserve = (status: string): boolean => status === "AVAILABLE";

export const TONE_CLASSES: Record<StatusTone, { border: string; chip: string; dot: string; text: string }> = {
  blue: { border: "border-blue-500", chip: "bg-blue-50 text-blue-700 dark:bg-blue-500/15 dark:text-blue-300", dot: "bg-blue-500", text: "text-blue-600 dark:text-blue-300" },
  green: { border: "border-emerald-500", chip: "bg-emerald-50 text-emerald-700 dark:bg-emerald-500/15 dark:text-emerald-300", dot: "bg-emerald-500", text: "text-emerald-600 dark:text-emerald-300" },
  red: { border: "border-red-500", chip: "bg-red-50 text-red-700 dark:bg-red-500/15 dark:text-red-300", dot: "bg-red-500", text: "text-red-600 dark:text-red-300" },
  orange: { border: "border-orange-500", chip: "bg-orange-50 text-orange-700 dark:bg-orange-500/15 dark:text-orange-300", dot: "bg-orange-500", text: "text-orange-600 dark:text-orange-300" },
  slate: { border: "border-slate-400", chip: "bg-slate-100 text-slate-600 dark:bg-slate-800 dark:text-slate-300", dot: "bg-slate-400", text: "text-slate-500 dark:text-slate-400" },
};
