import { Printer as PrinterIcon } from "lucide-react";
import { useI18n } from "../../core/i18n/i18n";
import { cx } from "../../core/ui/cx";
import type { PrintFailure } from "../../data";
import type { Printer } from "../types";
import { PrinterStatusLine } from "./PrinterStatusLine";
import { stationLabel } from "./printerTexts";

export function PrinterCard({ printer, onOpen, lastFailure, stationName }: {
  printer: Printer;
  onOpen: () => void;
  lastFailure?: PrintFailure;
  /** The station whose tickets it prints, when it prints only one station's. */
  stationName?: string | null;
}) {
  const { t } = useI18n();
  const auto = printer.is_auto_print === true;
  // The port too: two printers on one host differ only by it.
  const where = printer.connection_type === "USB" ? t("printer.connection_usb") : [printer.ip_address, printer.port].filter(Boolean).join(":");
  return (
    <div
      data-printer-id={printer.id}
      className="overflow-hidden rounded-2xl border border-slate-200 bg-white shadow-sm transition hover:border-blue-300 hover:shadow-md dark:border-slate-800 dark:bg-slate-900 dark:hover:border-blue-500/50"
    >
      <button type="button" onClick={onOpen} className="flex w-full items-center gap-4 p-4 text-left">
        <span
          className={cx(
            "grid size-12 shrink-0 place-items-center rounded-xl",
            auto ? "bg-blue-50 text-blue-600 dark:bg-blue-500/15 dark:text-blue-400" : "bg-slate-100 text-slate-500 dark:bg-slate-800 dark:text-slate-400",
          )}
        >
          <PrinterIcon className="size-6" />
        </span>
        <span className="min-w-0 flex-1">
          <span className="flex items-center gap-2">
            <span className="truncate font-semibold text-slate-900 dark:text-slate-100">{printer.name}</span>
            {auto && (
              <span className="rounded-md bg-blue-600 px-1.5 py-0.5 text-[10px] font-bold tracking-wide text-white">{t("printer.auto_badge")}</span>
            )}
          </span>
          <span className="mt-0.5 block truncate text-sm text-slate-500 dark:text-slate-400">
            {stationLabel(printer.location, t)}{stationName ? ` (${stationName})` : ""} • {where}
          </span>
        </span>
      </button>
      <PrinterStatusLine printer={printer} lastFailure={lastFailure} />
    </div>
  );
}
