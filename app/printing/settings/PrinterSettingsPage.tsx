import { useEffect, useRef, useState } from "react";
import { Info, Plus, Printer as PrinterIcon, RefreshCw } from "lucide-react";
import { stationName, storeStations, useFirstLoadGate, useMerchant, usePrinters, usePrintQueue, type PrintFailure } from "../../data";
import { useI18n } from "../../core/i18n/i18n";
import { useHeader, useMerchantHeaderActions } from "../../core/layout/header";
import { toastStore } from "../../core/layout/toastStore";
import { Button } from "../../core/ui/Button";
import { LoadingBlock } from "../../core/ui/Loading";
import type { Printer } from "../types";
import { PrinterCard } from "./PrinterCard";
import { PrinterDialog, type EditSession } from "./PrinterDialog";

export interface PrinterSettingsPageProps {
  /** Shown inside the settings page, which owns the title bar. */
  embedded?: boolean;
  isActive?: boolean;
}

function HeaderButtons({ onRefresh, onAdd }: { onRefresh: () => void; onAdd: () => void }) {
  const { t } = useI18n();
  return (
    <div className="flex items-center gap-2">
      <Button variant="secondary" className="w-10 px-0" onClick={onRefresh} aria-label={t("common.refresh")} title={t("common.refresh")}>
        <RefreshCw className="size-4 shrink-0" />
      </Button>
      <Button onClick={onAdd}>+ {t("common.add_button")}</Button>
    </div>
  );
}

/** Places the page's buttons in the layout header for as long as the page is shown. */
function useHeaderButtons(active: boolean, onRefresh: () => void, onAdd: () => void) {
  const { setHeaderComponent } = useMerchantHeaderActions();
  const handlers = useRef({ onRefresh, onAdd });
  handlers.current = { onRefresh, onAdd };
  useEffect(() => {
    if (!active) return;
    setHeaderComponent(<HeaderButtons onRefresh={() => handlers.current.onRefresh()} onAdd={() => handlers.current.onAdd()} />);
    return () => setHeaderComponent(null);
  }, [active, setHeaderComponent]);
}

function EmptyList({ onAdd }: { onAdd: () => void }) {
  const { t } = useI18n();
  return (
    <div className="flex flex-col items-center gap-3 rounded-2xl border border-dashed border-slate-300 px-6 py-14 text-center dark:border-slate-700">
      <div className="grid size-16 place-items-center rounded-2xl bg-slate-100 text-slate-400 dark:bg-slate-800">
        <PrinterIcon className="size-8" />
      </div>
      <h3 className="text-lg font-semibold">{t("printer.no_printers")}</h3>
      <p className="max-w-xs text-sm text-slate-500 dark:text-slate-400">{t("printer.no_printers_desc")}</p>
      <Button onClick={onAdd}>
        <Plus className="size-4" />
        {t("printer.add_new")}
      </Button>
    </div>
  );
}

function AboutPrinters() {
  const { t } = useI18n();
  return (
    <div className="flex gap-3 rounded-2xl border border-blue-100 bg-blue-50 p-4 text-sm dark:border-blue-500/20 dark:bg-blue-500/10">
      <Info className="mt-0.5 size-5 shrink-0 text-blue-600 dark:text-blue-400" />
      <div>
        <p className="font-semibold text-blue-900 dark:text-blue-200">{t("printer.about_title")}</p>
        <p className="mt-1 text-blue-800/80 dark:text-blue-200/70">{t("printer.about_desc")}</p>
      </div>
    </div>
  );
}

/** Each printer's most recent failure among the tickets still waiting. */
function latestFailures(failures: readonly PrintFailure[]): Map<string, PrintFailure> {
  const latest = new Map<string, PrintFailure>();
  for (const failure of failures) {
    if ((latest.get(failure.printer_id)?.at ?? -1) < failure.at) latest.set(failure.printer_id, failure);
  }
  return latest;
}

export function PrinterSettingsPage({ embedded = false, isActive = true }: PrinterSettingsPageProps) {
  const { t } = useI18n();
  const { merchant } = useMerchant();
  const merchantId = merchant?.id;
  const stations = storeStations(merchant);
  const { printers, isLoading, refetch } = usePrinters(merchantId);
  const queue = usePrintQueue(merchantId);
  const lastFailures = latestFailures([...queue.tickets.flatMap((owed) => owed.payload.failures ?? []), ...queue.receipts.flatMap((r) => (r.last_error?.printer_id ? [r.last_error as PrintFailure] : []))]);
  const loaded = useFirstLoadGate({ enabled: Boolean(merchantId), isLoading, resetKey: merchantId });
  const [session, setSession] = useState<EditSession | null>(null);
  const openEditor = (printer: Printer | null) => setSession({ printer });

  useHeader({ title: t("printer.title_page"), showBack: true, backUrl: "/settings" }, !embedded && isActive);
  const refresh = () => refetch(true).catch(() => toastStore.show(t("printer.failed_refresh"), "error"));
  useHeaderButtons(isActive, () => void refresh(), () => openEditor(null));

  return (
    <div className="mx-auto w-full max-w-6xl space-y-6 p-6">
      {!merchantId || !loaded ? (
        <LoadingBlock message={t("printer.loading_printers")} />
      ) : printers.length === 0 ? (
        <EmptyList onAdd={() => openEditor(null)} />
      ) : (
        <div className="grid grid-cols-1 gap-4 md:grid-cols-2 lg:grid-cols-3">
          {printers.map((printer) => (
            <PrinterCard key={printer.id} printer={printer} onOpen={() => openEditor(printer)} lastFailure={lastFailures.get(printer.id)}
              stationName={stationName(stations, printer.station_id)} />
          ))}
        </div>
      )}
      <AboutPrinters />
      <PrinterDialog session={session} merchantId={merchantId} stations={stations} onClose={() => setSession(null)} />
    </div>
  );
}

export default PrinterSettingsPage;
