import { AlertTriangle, CheckCircle2, RotateCw, Trash2 } from "lucide-react";
import type { ReactNode } from "react";
import { formatStoreTime } from "../../core/config/storeTime";
import { useI18n } from "../../core/i18n/i18n";
import { useHeader } from "../../core/layout/header";
import { toastStore } from "../../core/layout/toastStore";
import { Button } from "../../core/ui/Button";
import { api, useMerchant, usePrintQueue, usePrinters, type FailedReceipt, type PrintFailure, type QueuedPrint } from "../../data";
import { shortOrderNumber } from "../escpos";
import { retryOwedPrintsNow } from "../owedPrintResume";
import type { Printer } from "../types";

/** Other working printers of the station the failed printer serves. */
function sameStation(printers: readonly Printer[], failedId: string): Printer[] {
  const failed = printers.find((p) => p.id === failedId);
  return printers.filter((p) => p.id !== failedId && p.is_active === true && !!failed && p.location === failed.location);
}

interface FailureRowProps {
  failure: PrintFailure;
  printers: readonly Printer[];
  /** Hands what waits for the failed printer to another printer of its station. */
  redirect(printerId: string): Promise<void>;
  children?: ReactNode;
}

function FailureRow({ failure, printers, redirect, children }: FailureRowProps) {
  const { t, lang } = useI18n();
  const others = sameStation(printers, failure.printer_id);
  const sendTo = async (printerId: string) => {
    if (!printerId) return;
    await redirect(printerId);
    toastStore.show(t("print_queue.sent_elsewhere"), "info");
    retryOwedPrintsNow();
  };
  return (
    <li data-failure={failure.printer_id} className="flex flex-wrap items-center gap-3 py-2">
      <AlertTriangle className="size-4 shrink-0 text-red-500" />
      <div className="min-w-0 flex-1">
        <p className="text-sm font-semibold">{failure.printer_name}</p>
        <p data-testid="print-failure-message" className="text-sm break-words text-red-600 dark:text-red-400">{failure.error}</p>
        <p className="text-xs text-slate-500 dark:text-slate-400">{formatStoreTime(failure.at, "time", lang)}</p>
      </div>
      {others.length > 0 && (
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
      )}
      {children}
    </li>
  );
}

type Translate = (key: string) => string;

const orderTitle = (t: Translate, print: { table_number: string | null; order_number: string | null }) =>
  `${t("home.table")} #${print.table_number ?? "—"} · #${shortOrderNumber(print.order_number)}`;

/** One waiting print: what it is for, how often it failed, and its failures below. */
function QueueCard({ testId, orderId, title, attempts, children }: {
  testId: string; orderId: string; title: string; attempts: number; children: ReactNode;
}) {
  const { t } = useI18n();
  return (
    <article data-testid={testId} data-order={orderId} className="rounded-2xl border border-slate-200 bg-white p-4 dark:border-slate-800 dark:bg-slate-900">
      <header className="flex flex-wrap items-baseline gap-3">
        <h3 className="text-lg font-bold">{title}</h3>
        <span className="text-sm text-slate-500 dark:text-slate-400">{t("print_queue.attempts").replace("{n}", String(attempts))}</span>
      </header>
      {children}
    </article>
  );
}

function QueueEntry({ entry, printers }: { entry: QueuedPrint; printers: readonly Printer[] }) {
  const { t } = useI18n();
  return (
    <QueueCard testId="print-queue-entry" orderId={entry.order_id} title={orderTitle(t, entry)} attempts={entry.attempts ?? 1}>
      <ul className="mt-2 divide-y divide-slate-100 dark:divide-slate-800">
        {(entry.failures ?? []).map((failure) => (
          <FailureRow
            key={failure.printer_id}
            failure={failure}
            printers={printers}
            redirect={(printerId) => api.redirectOwedPrint(entry.order_id, failure.printer_id, printerId)}
          />
        ))}
      </ul>
    </QueueCard>
  );
}

function ReceiptEntry({ receipt, printers }: { receipt: FailedReceipt; printers: readonly Printer[] }) {
  const { t } = useI18n();
  return (
    <QueueCard testId="print-queue-receipt" orderId={receipt.order_id} title={`${t("print_queue.receipt")} · ${orderTitle(t, receipt)}`} attempts={receipt.attempts}>
      <ul className="mt-2">
        <FailureRow failure={receipt.failure} printers={printers} redirect={(printerId) => api.redirectFailedReceipt(receipt.id, printerId)}>
          <Button variant="ghost" onClick={() => void api.clearFailedReceipt(receipt.id)}>
            <Trash2 className="size-4" />
            {t("print_queue.discard")}
          </Button>
        </FailureRow>
      </ul>
    </QueueCard>
  );
}

/** Kitchen tickets and receipts a printer refused: what failed and why; retried by itself, by hand, or elsewhere. */
export default function PrintQueuePage({ isActive = true }: { isActive?: boolean }) {
  const { t } = useI18n();
  const { merchant } = useMerchant();
  const { tickets, receipts } = usePrintQueue(merchant?.id);
  const empty = tickets.length === 0 && receipts.length === 0;
  const { printers } = usePrinters(merchant?.id ?? null);
  useHeader({ title: t("print_queue.title"), showBack: true }, isActive);

  return (
    <div data-testid="print-queue-page" className="mx-auto flex max-w-3xl flex-col gap-4 p-6">
      <div className="flex items-center gap-3">
        <p className="flex-1 text-sm text-slate-500 dark:text-slate-400">{t("print_queue.description")}</p>
        <Button variant="secondary" onClick={() => retryOwedPrintsNow()} disabled={empty}>
          <RotateCw className="size-4" />
          {t("print_queue.retry_now")}
        </Button>
      </div>
      {empty ? (
        <div className="flex flex-col items-center gap-2 rounded-2xl border border-dashed border-slate-300 py-14 text-center dark:border-slate-700">
          <CheckCircle2 className="size-8 text-green-500" />
          <p className="font-semibold">{t("print_queue.empty")}</p>
        </div>
      ) : (
        <>
          {tickets.map((entry) => <QueueEntry key={entry.order_id} entry={entry} printers={printers ?? []} />)}
          {receipts.map((receipt) => <ReceiptEntry key={receipt.id} receipt={receipt} printers={printers ?? []} />)}
        </>
      )}
    </div>
  );
}
