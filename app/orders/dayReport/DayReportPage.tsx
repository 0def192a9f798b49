import { useCallback, useEffect, useMemo, useState } from "react";
import { Download, Printer, RotateCw } from "lucide-react";
import { Button, cx, formatStoreTime, useCurrencySymbol, LoadingBlock, saveDownload, toastStore, useHeader, useI18n, type EmbeddedPageProps } from "../../core";
import { api, useMerchant, usePrinters, type DayReport } from "../../data";
import { printDayReport, selectReportPrinter } from "../../printing";
import { methodLabel, type PaymentMethod } from "../checkout/methods";
import { formatMoney, storeTimeZone, todayIn } from "../model";
import { HourlyChart } from "./HourlyChart";
import { dayReportCsv, dayReportFileName } from "./reportCsv";

const card = "rounded-2xl border border-slate-200 bg-white p-4 shadow-sm dark:border-slate-800 dark:bg-slate-900";

function Figure({ label, value, testId }: { label: string; value: string | number; testId: string }) {
  return (
    <div className={card}>
      <p className="text-xs font-semibold tracking-wide text-slate-500 uppercase dark:text-slate-400">{label}</p>
      <p data-testid={testId} className="mt-1 text-2xl font-black tabular-nums">{value}</p>
    </div>
  );
}

function Section({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <section className={card}>
      <h2 className="mb-3 text-sm font-bold">{title}</h2>
      {children}
    </section>
  );
}

function Rows({ rows, empty }: { rows: { key: string; label: string; detail?: string; figure: string }[]; empty: string }) {
  if (rows.length === 0) return <p className="text-sm text-slate-500 dark:text-slate-400">{empty}</p>;
  return (
    <ul className="divide-y divide-slate-100 text-sm dark:divide-slate-800">
      {rows.map((r) => (
        <li key={r.key} className="flex items-baseline justify-between gap-3 py-1.5">
          <span className="min-w-0">
            <span className="font-medium">{r.label}</span>
            {r.detail && <span className="block text-xs text-slate-500 dark:text-slate-400">{r.detail}</span>}
          </span>
          <span className="tabular-nums">{r.figure}</span>
        </li>
      ))}
    </ul>
  );
}

/** The closing report of one business day: figures from the backend, a chart, paper and CSV. */
export default function DayReportPage({ embedded, isActive = true }: Partial<EmbeddedPageProps>) {
  const { t, lang } = useI18n();
  const { merchant } = useMerchant();
  const zone = storeTimeZone(merchant?.timezone);
  const [day, setDay] = useState("");
  const [report, setReport] = useState<DayReport | null>(null);
  const [loading, setLoading] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);
  const { printers } = usePrinters(merchant?.id ?? null);
  const symbol = useCurrencySymbol();
  const money = useCallback((value: number) => formatMoney(value, symbol), [symbol]);
  const label = useCallback((method: string) => methodLabel(method as PaymentMethod, t), [t]);

  useEffect(() => {
    if (merchant && !day) setDay(todayIn(zone));
  }, [merchant, day, zone]);

  const load = useCallback(async () => {
    if (!day) return;
    setLoading(true);
    const { data, error } = await api.getDayReport(day);
    setLoading(false);
    setReport(data);
    setFailure(error ? t("day_report.failed_load").replace("{message}", error) : null);
    if (error) toastStore.show(t("day_report.failed_load").replace("{message}", error), "error");
  }, [day, t]);

  useEffect(() => {
    void load();
  }, [load]);

  const rightContent = useMemo(() => {
    const print = async () => {
      if (!report) return;
      const printer = selectReportPrinter(printers);
      if (!printer) return toastStore.show(t("day_report.no_front_printer"), "error");
      const result = await printDayReport(report, printer, { storeName: merchant?.business_name, currencySymbol: symbol, methodLabel: label });
      const name = printer.name || "—";
      if (result.success) toastStore.show(t("day_report.printed").replace("{name}", name), "success");
      else toastStore.show(t("day_report.print_failed").replace("{name}", name).replace("{message}", result.error ?? ""), "error");
    };
    const exportCsv = () => {
      if (report) saveDownload(new Blob([dayReportCsv(report, label)], { type: "text/csv;charset=utf-8" }), dayReportFileName(report));
    };
    return (
      <div className="flex items-center gap-2">
        <Button variant="secondary" data-testid="report-print" disabled={!report} onClick={() => void print()}>
          <Printer className="size-4" />
          {t("printer.print")}
        </Button>
        <Button variant="secondary" data-testid="report-csv" disabled={!report} onClick={exportCsv}>
          <Download className="size-4" />
          {t("day_report.export_csv")}
        </Button>
        <Button variant="ghost" aria-label={t("common.refresh")} onClick={() => void load()}>
          <RotateCw className="size-4" />
        </Button>
      </div>
    );
  }, [report, printers, merchant?.business_name, symbol, label, load, t]);
  // Inside settings the settings page keeps the header; the actions then sit above the report.
  useHeader({ title: t("day_report.title"), showBack: false, rightContent }, !embedded && isActive);

  const when = (iso: string | null) => (iso ? formatStoreTime(iso, "datetime", lang, zone) : "");
  const who = (at: string | null, by: string | null) => [when(at), by ? t("day_report.by").replace("{name}", by) : ""].filter(Boolean).join(" · ");

  return (
    <div data-testid="day-report-page" data-loaded={report && !loading ? report.business_date : undefined} className="flex min-h-full flex-col gap-4 p-5">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <label className="flex items-center gap-3 text-sm font-semibold">
          {t("day_report.business_day")}
          <input type="date" data-testid="report-day" value={day} onChange={(e) => e.target.value && setDay(e.target.value)}
            className="h-9 rounded-xl border border-slate-200 bg-white px-3 dark:border-slate-700 dark:bg-slate-900" />
          <span className="text-xs font-normal text-slate-500 dark:text-slate-400">{zone}</span>
        </label>
        {embedded && rightContent}
      </div>
      {!report ? (
        loading ? <LoadingBlock message={t("common.loading")} /> : failure && <p data-testid="report-failure" className="text-sm text-red-600 dark:text-red-400">{failure}</p>
      ) : (
        <div className={cx("flex flex-col gap-4", loading && "opacity-60")}>
          <div className="grid grid-cols-2 gap-4 lg:grid-cols-4">
            <Figure testId="report-orders" label={t("day_report.orders")} value={report.orders.total} />
            <Figure testId="report-covers" label={t("day_report.covers")} value={report.covers} />
            <Figure testId="report-net-sales" label={t("day_report.net_sales")} value={money(report.totals.net_sales)} />
            <Figure testId="report-collected" label={t("day_report.collected")} value={money(report.totals.collected)} />
          </div>
          <p className="text-sm text-slate-600 dark:text-slate-300">
            {t("day_report.order_states").replace("{completed}", String(report.orders.completed)).replace("{open}", String(report.orders.open)).replace("{cancelled}", String(report.orders.cancelled))}
            {" · "}{t("day_report.discounts")} <span data-testid="report-discounts">-{money(report.totals.discounts)}</span>
            {" · "}{t("day_report.taxes")} <span data-testid="report-taxes">{money(report.totals.taxes)}</span>
            {" · "}{t("day_report.tips")} <span data-testid="report-tips">{money(report.totals.tips)}</span>
          </p>
          <Section title={t("day_report.sales_per_hour")}>
            <HourlyChart hours={report.hours} symbol={symbol} label={t("day_report.sales_per_hour")} />
          </Section>
          <div className="grid gap-4 lg:grid-cols-2">
            <Section title={t("day_report.by_method")}>
              <Rows empty={t("day_report.none")} rows={report.payments.map((p) => ({
                key: p.method, label: label(p.method), detail: `${t("day_report.payments_count").replace("{n}", String(p.count))} · ${t("day_report.tips")} ${money(p.tips)}`, figure: money(p.amount),
              }))} />
            </Section>
            <Section title={t("day_report.by_category")}>
              <Rows empty={t("day_report.none")} rows={report.categories.map((c) => ({
                key: c.name ?? "", label: c.name ?? t("day_report.uncategorised"), detail: `× ${c.quantity}`, figure: money(c.amount),
              }))} />
            </Section>
            <Section title={t("day_report.voids")}>
              <Rows empty={t("day_report.none")} rows={report.voids.map((v) => ({
                key: v.order_id, label: `#${v.order_number}${v.table_number ? ` · ${t("home.table")} ${v.table_number}` : ""}${v.reason ? ` · ${v.reason}` : ""}`, detail: who(v.at, v.by), figure: money(v.amount),
              }))} />
            </Section>
            <Section title={t("day_report.cancelled_lines")}>
              <Rows empty={t("day_report.none")} rows={report.cancelled_lines.map((l, i) => ({
                key: `${l.order_id}:${i}`, label: `${l.quantity} × ${l.item_name} · #${l.order_number}`, detail: who(l.at, l.by), figure: money(l.amount),
              }))} />
            </Section>
          </div>
        </div>
      )}
    </div>
  );
}
