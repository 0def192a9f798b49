import { useCallback, useEffect, useState } from "react";
import { RefreshCw } from "lucide-react";
import { formatStoreTime } from "../../core/config/storeTime";
import { useI18n } from "../../core/i18n/i18n";
import { cx } from "../../core/ui/cx";
import type { PrintFailure } from "../../data";
import { checkPrinterStatus, type PrinterStatus } from "../printerStatus";
import type { Printer } from "../types";

const DOT = { up: "bg-green-500", down: "bg-red-500", unknown: "bg-slate-400" } as const;

/** The printer's reachability, checked when shown and on demand, and its latest failed ticket. */
export function PrinterStatusLine({ printer, lastFailure }: { printer: Printer; lastFailure?: PrintFailure }) {
  const { t, lang } = useI18n();
  const [status, setStatus] = useState<PrinterStatus | null>(null);
  const check = useCallback(async () => {
    setStatus(null);
    setStatus(await checkPrinterStatus(printer));
  }, [printer]);
  useEffect(() => void check(), [check]);

  const state = status === null ? "unknown" : status.reachable === true ? "up" : status.reachable === false ? "down" : "unknown";
  const label = status === null ? t("printer.status_checking") : status.reachable === true ? t("printer.status_reachable") : status.reachable === false ? t("printer.status_unreachable") : status.detail;
  return (
    <div data-testid="printer-status" data-state={state} className="flex flex-col gap-1 border-t border-slate-100 px-4 py-2 text-xs dark:border-slate-800">
      <div className="flex items-center gap-2">
        <span className={cx("size-2 rounded-full", DOT[state])} />
        <span className="font-semibold">{label}</span>
        {status?.reachable !== null && status?.detail && <span className="truncate text-slate-500 dark:text-slate-400" title={status.detail}>{status.detail}</span>}
        <button type="button" onClick={() => void check()} title={t("printer.check_status")} aria-label={t("printer.check_status")} className="ml-auto grid size-6 place-items-center rounded-md text-slate-500 hover:bg-slate-100 dark:hover:bg-slate-800">
          <RefreshCw className="size-3.5" />
        </button>
      </div>
      {lastFailure && (
        <p data-testid="printer-last-failure" className="text-red-600 dark:text-red-400">
          {t("printer.last_failure").replace("{error}", lastFailure.error)} · {formatStoreTime(lastFailure.at, "time", lang)}
        </p>
      )}
    </div>
  );
}
