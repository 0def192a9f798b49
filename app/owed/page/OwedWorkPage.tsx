import { AlertTriangle, CheckCircle2, Clock, RotateCw, Trash2 } from "lucide-react";
import type { ReactNode } from "react";
import { formatStoreTime } from "../../core/config/storeTime";
import { useI18n } from "../../core/i18n/i18n";
import { useHeader } from "../../core/layout/header";
import { toastStore } from "../../core/layout/toastStore";
import { Button } from "../../core/ui/Button";
import { api, canDismiss, useMerchant, useOwedWork, usePrinters, type ListedOwedWork, type OwedError, type OwedKind } from "../../data";
import { shortOrderNumber } from "../../orders/model";
import type { Printer } from "../../printing";
import { retryOwedWorkNow } from "../loop";

type Translate = (key: string) => string;

/** Other working printers of the station the failed printer serves. */
function sameStation(printers: readonly Printer[], failedId: string): Printer[] {
  const failed = printers.find((p) => p.id === failedId);
  return printers.filter((p) => p.id !== failedId && p.is_active === true && !!failed && p.location === failed.location);
}

/** The printer that refused it, or another of its station staff hand it to. */
function SendTo({ printerId, printers, redirect }: { printerId: string; printers: readonly Printer[]; redirect(printerId: string): Promise<void> }) {
  const { t } = useI18n();
  const others = sameStation(printers, printerId);
  if (others.length === 0) return null;
  const sendTo = async (to: string) => {
    if (!to) return;
    await redirect(to);
    toastStore.show(t("print_queue.sent_elsewhere"), "info");
    retryOwedWorkNow();
  };
  return (
    <select
      aria-label={t("print_queue.send_to")}
      defaultValue=""
      onChange={(e) => void sendTo(e.target.value)}
      className="h-9 rounded-lg border border-slate-300 bg-white px-2 text-sm dark:border-slate-700 dark:bg-slate-900"
    >
      <option value="">{t("print_queue.send_to")}</option>
      {others.map((p) => (
        <option key={p.id} value={p.id}>{p.name}</option>
      ))}
    </select>
  );
}

/** One failure: where, why and when, with what staff can do about it beside it. */
function FailureRow({ failure, children }: { failure: OwedError; children?: ReactNode }) {
  const { lang } = useI18n();
  return (
    <li data-failure={failure.printer_id ?? ""} className="flex flex-wrap items-center gap-3 py-2">
      <AlertTriangle className="size-4 shrink-0 text-red-500" />
      <div className="min-w-0 flex-1">
        {failure.printer_name && <p className="text-sm font-semibold">{failure.printer_name}</p>}
        <p data-testid="print-failure-message" className="text-sm break-words text-red-600 dark:text-red-400">{failure.error}</p>
        <p className="text-xs text-slate-500 dark:text-slate-400">{formatStoreTime(failure.at, "time", lang)}</p>
      </div>
      {children}
    </li>
  );
}

function Pending() {
  const { t } = useI18n();
  return (
    <li className="flex items-center gap-3 py-2 text-sm text-slate-500 dark:text-slate-400">
      <Clock className="size-4 shrink-0" />
      {t("owed.pending")}
    </li>
  );
}

const TITLES: Record<OwedKind, string | null> = {
  "kitchen-print": null, receipt: "print_queue.receipt", drawer: "owed.drawer", "table-reset": "owed.table_reset", payment: "owed.payment",
};
const TEST_IDS: Record<OwedKind, string> = {
  "kitchen-print": "print-queue-entry", receipt: "print-queue-receipt", drawer: "owed-entry", "table-reset": "owed-entry", payment: "owed-entry",
};

function titleOf(t: Translate, entry: ListedOwedWork): string {
  const order = `${t("home.table")} #${entry.table_number ?? "—"} · #${shortOrderNumber(entry.order_number)}`;
  const kind = TITLES[entry.kind];
  return kind ? `${t(kind)} · ${order}` : order;
}

/** What the entry's failure rows are: a kitchen print's per printer, any other's latest, or a wait. */
function Failures({ entry, printers }: { entry: ListedOwedWork; printers: readonly Printer[] }) {
  if (entry.kind === "kitchen-print" && (entry.payload.failures?.length ?? 0) > 0) {
    return entry.payload.failures!.map((failure) => (
      <FailureRow key={failure.printer_id} failure={failure}>
        <SendTo printerId={failure.printer_id} printers={printers} redirect={(to) => api.redirectOwedPrint(entry.order_id, failure.printer_id, to)} />
      </FailureRow>
    ));
  }
  if (!entry.last_error) return <Pending />;
  const printerId = entry.kind === "receipt" ? entry.payload.printer_id : null;
  return (
    <FailureRow failure={entry.last_error}>
      {printerId && <SendTo printerId={printerId} printers={printers} redirect={(to) => api.redirectFailedReceipt(entry.id, to)} />}
    </FailureRow>
  );
}

/** One piece of owed work: what it is for, how often it failed, its failures, and dismissing it. */
function OwedCard({ entry, printers }: { entry: ListedOwedWork; printers: readonly Printer[] }) {
  const { t } = useI18n();
  return (
    <article
      data-testid={TEST_IDS[entry.kind]}
      data-kind={entry.kind}
      data-order={entry.order_id}
      className="rounded-2xl border border-slate-200 bg-white p-4 dark:border-slate-800 dark:bg-slate-900"
    >
      <header className="flex flex-wrap items-baseline gap-3">
        <h3 className="flex-1 text-lg font-bold">{titleOf(t, entry)}</h3>
        {entry.attempts > 0 && <span className="text-sm text-slate-500 dark:text-slate-400">{t("print_queue.attempts").replace("{n}", String(entry.attempts))}</span>}
        {canDismiss(entry) && (
          <Button variant="ghost" onClick={() => void api.dismissOwedWork(entry.id)}>
            <Trash2 className="size-4" />
            {t("print_queue.discard")}
          </Button>
        )}
      </header>
      <ul className="mt-2 divide-y divide-slate-100 dark:divide-slate-800">
        <Failures entry={entry} printers={printers} />
      </ul>
    </article>
  );
}

/** Everything this console still owes, oldest first: what failed and why; retried by itself, by hand, or elsewhere. */
export default function OwedWorkPage({ isActive = true }: { isActive?: boolean }) {
  const { t } = useI18n();
  const { merchant } = useMerchant();
  const owed = useOwedWork(merchant?.id);
  const { printers } = usePrinters(merchant?.id ?? null);
  useHeader({ title: t("print_queue.title"), showBack: true }, isActive);

  return (
    <div data-testid="print-queue-page" className="mx-auto flex max-w-3xl flex-col gap-4 p-6">
      <div className="flex items-center gap-3">
        <p className="flex-1 text-sm text-slate-500 dark:text-slate-400">{t("print_queue.description")}</p>
        <Button variant="secondary" onClick={() => retryOwedWorkNow()} disabled={owed.length === 0}>
          <RotateCw className="size-4" />
          {t("print_queue.retry_now")}
        </Button>
      </div>
      {owed.length === 0 ? (
        <div className="flex flex-col items-center gap-2 rounded-2xl border border-dashed border-slate-300 py-14 text-center dark:border-slate-700">
          <CheckCircle2 className="size-8 text-green-500" />
          <p className="font-semibold">{t("print_queue.empty")}</p>
        </div>
      ) : (
        owed.map((entry) => <OwedCard key={entry.id} entry={entry} printers={printers ?? []} />)
      )}
    </div>
  );
}
