/** How each table status is labelled and coloured wherever a table is drawn. */
export type StatusTone = "blue" | "green" | "red" | "orange" | "slate";

export interface TableStatusStyle {
  labelKey: string;
  tone: StatusTone;
}

const STYLES: Record<string, TableStatusStyle> = {
  ACTIVE: { labelKey: "tables.occupied", tone: "blue" },
  AVAILABLE: { labelKey: "tables.available", tone: "green" },
  SERVICE_NEEDED: { labelKey: "tables.service", tone: "red" },
  BILL_REQUESTED: { labelKey: "tables.reserved", tone: "orange" },
  RESERVED: { labelKey: "tables.reserved", tone: "orange" },
};

const UNKNOWN: TableStatusStyle = { labelKey: "tables.unknown", tone: "slate" };

export const tableStatusStyle = (status: string): TableStatusStyle => STYLES[status] ?? UNKNOWN;

/** The status a view shows: the detailed one when read with the tables, else the stored one, upper-cased. */
export function shownStatus(table: { detailedStatus?: string | null; status?: string | null }): string {
  return String(table.detailedStatus || table.status || "AVAILABLE").toUpperCase();
}

/** The session panel's chips differ from the floor's: reserved and service calls are slate there. */
export function panelChipTone(status: string): StatusTone {
  if (status === "RESERVED" || status === "SERVICE_NEEDED") return "slate";
  return tableStatusStyle(status).tone;
}

/** Only a free table can be reserved: a reservation over an open session would later free seated diners. */
export const canReserve = (status: string): boolean => status === "AVAILABLE";

export const TONE_CLASSES: Record<StatusTone, { border: string; chip: string; dot: string }> = {
  blue: { border: "border-blue-500", chip: "bg-blue-50 text-blue-700 dark:bg-blue-500/15 dark:text-blue-300", dot: "bg-blue-500" },
  green: { border: "border-emerald-500", chip: "bg-emerald-50 text-emerald-700 dark:bg-emerald-500/15 dark:text-emerald-300", dot: "bg-emerald-500" },
  red: { border: "border-red-500", chip: "bg-red-50 text-red-700 dark:bg-red-500/15 dark:text-red-300", dot: "bg-red-500" },
  orange: { border: "border-orange-500", chip: "bg-orange-50 text-orange-700 dark:bg-orange-500/15 dark:text-orange-300", dot: "bg-orange-500" },
  slate: { border: "border-slate-400", chip: "bg-slate-100 text-slate-600 dark:bg-slate-800 dark:text-slate-300", dot: "bg-slate-400" },
};
