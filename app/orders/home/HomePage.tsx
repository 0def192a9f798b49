import { useEffect, useMemo, useState, type ReactNode } from "react";
import {
  Bell, BellRing, Check, CheckCircle2, Clock, Coffee, LayoutGrid, PlusCircle, Printer, Receipt, RotateCw, Settings, Table2, Zap, type LucideIcon,
} from "lucide-react";
import { useNavigate } from "react-router";
import { formatMoney } from "../../../shared/money";
import { cx, tableLabel, toastStore, useHeader, useI18n, type TabPageProps } from "../../core";
import {
  forceSyncOperationalData, invalidate, useHomeStats, useMerchant, useOrders, useServiceRequests, type HomeStats, type Order, type ServiceRequest,
} from "../../data";
import { OrderDetailModal } from "../detail/OrderDetailModal";
import { changeOrderStatus, dashboardAge, labelText, normalizeOrderStatus, orderPrimaryAction, shortNumber, statusLabel } from "../model";
import { RequestTypeChip, RequestTypeIcon } from "../services/RequestTypeBadge";
import { useCompleteRequest } from "../services/useCompleteRequest";
import { checkoutOffered, checkoutPath } from "../shared/checkout";
import { IconButton, Pill } from "../shared/pieces";
import { statusChangeDeps } from "../shared/statusDeps";
import { useConfirmRequest } from "../shared/useConfirmRequest";

type Theme = "dark" | "light";

const documentTheme = (): Theme =>
  document.documentElement.classList.contains("dark") || document.body.classList.contains("dark") ? "dark" : "light";

/** Follows the console's theme; a theme-changed event's own answer wins over the document. */
function usePageTheme(): Theme {
  const [theme, setTheme] = useState<Theme>(documentTheme);
  useEffect(() => {
    const onChange = (event: Event) => {
      const next = (event as CustomEvent<{ theme?: unknown }>).detail?.theme;
      setTheme(next === "dark" || next === "light" ? next : documentTheme());
    };
    window.addEventListener("theme-changed", onChange);
    return () => window.removeEventListener("theme-changed", onChange);
  }, []);
  return theme;
}

const COUNTERS: readonly { field: "activeTables" | "todayCompletedOrders" | "pendingServiceRequests" | "todayIncompleteOrders"; key: string; icon: LucideIcon; tile: string }[] = [
  { field: "activeTables", key: "home.active_tables", icon: Table2, tile: "bg-blue-500" },
  { field: "todayCompletedOrders", key: "home.today_orders", icon: Receipt, tile: "bg-emerald-500" },
  { field: "pendingServiceRequests", key: "home.service_requests", icon: BellRing, tile: "bg-orange-500" },
  { field: "todayIncompleteOrders", key: "home.orders_pending", icon: Clock, tile: "bg-red-500" },
];

/** What an order counter is made of, in the closing report's terms, so the two never seem to disagree. */
function CounterCaption({ field, stats }: { field: (typeof COUNTERS)[number]["field"]; stats: HomeStats }) {
  const { t } = useI18n();
  const text =
    field === "todayCompletedOrders" ? t("home.completed_of_total").replace("{total}", String(stats.todayOrders))
    : field === "todayIncompleteOrders" ? t("home.pending_and_confirmed").replace("{n}", String(stats.todayPendingOrders)).replace("{number}", String(stats.todayConfirmedOrders))
    : null;
  return text ? <p data-caption className="truncate text-xs text-slate-500 dark:text-slate-400">{text}</p> : null;
}

const QUICK_LINKS: readonly { key: string; icon: LucideIcon; to: string; tile: string }[] = [
  { key: "home.new_order", icon: PlusCircle, to: "/menu", tile: "bg-blue-500/10 text-blue-600 dark:text-blue-400" },
  { key: "home.tables_view", icon: LayoutGrid, to: "/tables", tile: "bg-purple-500/10 text-purple-600 dark:text-purple-400" },
  { key: "home.print_receipt", icon: Printer, to: "/orders", tile: "bg-emerald-500/10 text-emerald-600 dark:text-emerald-400" },
  { key: "home.merchant_settings", icon: Settings, to: "/settings", tile: "bg-slate-500/10 text-slate-600 dark:text-slate-300" },
];

const card = "rounded-2xl border border-slate-200 bg-white shadow-sm dark:border-slate-800 dark:bg-slate-900";

function Panel({ icon, title, linkText, onLink, children }: { icon: ReactNode; title: string; linkText: string; onLink: () => void; children: ReactNode }) {
  return (
    <section className={cx(card, "flex min-h-0 flex-col")}>
      <header className="flex items-center gap-2 border-b border-slate-100 px-5 py-3.5 dark:border-slate-800">
        {icon}
        <h2 className="flex-1 font-bold">{title}</h2>
        <button type="button" onClick={onLink} className="text-sm font-semibold text-blue-600 hover:underline dark:text-blue-400">
          {linkText}
        </button>
      </header>
      <div className="min-h-0 flex-1 space-y-2 p-3">{children}</div>
    </section>
  );
}

function Placeholder({ icon, title, text }: { icon: ReactNode; title?: string; text: string }) {
  return (
    <div className="flex flex-col items-center gap-1.5 py-10 text-center text-sm text-slate-500 dark:text-slate-400">
      {icon}
      {title && <p className="font-semibold text-slate-700 dark:text-slate-200">{title}</p>}
      <p>{text}</p>
    </div>
  );
}

function RequestCard({ request, busy, onComplete }: { request: ServiceRequest; busy: boolean; onComplete: () => void }) {
  const { t } = useI18n();
  const done = String(request.status ?? "").toUpperCase() === "COMPLETED";
  return (
    <div data-request-id={request.id} className="flex items-center gap-3 rounded-xl bg-slate-50 p-3 dark:bg-slate-800/50">
      <RequestTypeIcon type={request.request_type_code} />
      <div className="min-w-0 flex-1">
        <p className="font-semibold">{tableLabel(t("home.table_hash"), request.table_number || "?")}</p>
        <div className="mt-0.5 flex items-center gap-2 text-xs text-slate-500 dark:text-slate-400">
          <span>{dashboardAge(request.created_at)}</span>
          <RequestTypeChip type={request.request_type_code} />
        </div>
      </div>
      {done ? (
        <span className="inline-flex items-center gap-1 text-sm font-bold text-emerald-600 dark:text-emerald-400">
          <Check className="size-4" />
          {t("home.done")}
        </span>
      ) : (
        <button type="button" disabled={busy} onClick={onComplete}
          className="h-8 rounded-lg bg-blue-600 px-3 text-sm font-semibold text-white hover:bg-blue-700 disabled:opacity-60">
          {busy ? "..." : t("home.complete")}
        </button>
      )}
    </div>
  );
}

const CHIP_TONE = (status: string) => (status === "COMPLETED" ? "green" : status === "PENDING" || status === "NEW" ? "yellow" : "blue");

function OrderCard({ order, prefix, onConfirm, onDetails }: { order: Order; prefix: string; onConfirm: () => void; onDetails: () => void }) {
  const { t } = useI18n();
  const navigate = useNavigate();
  const status = normalizeOrderStatus(order.status);
  const primary = orderPrimaryAction(order);
  const showPrimary = primary.action !== "go_to_checkout" || checkoutOffered();
  const run = () => {
    if (primary.disabled) return;
    if (primary.action === "confirm") onConfirm();
    else if (primary.action === "go_to_checkout") navigate(checkoutPath(order.id));
  };
  return (
    <div data-order-id={order.id} className="rounded-xl bg-slate-50 p-3 dark:bg-slate-800/50">
      <div className="flex items-start gap-3">
        <div className="min-w-0 flex-1">
          <div className="flex items-center gap-2">
            <p className="font-semibold">{tableLabel(t("home.table_hash"), order.table_number || "?")}</p>
            <span className="rounded-md bg-slate-200 px-1.5 py-0.5 text-[11px] font-semibold text-slate-600 dark:bg-slate-700 dark:text-slate-300">
              {shortNumber(order.order_number)}
            </span>
          </div>
          <div className="mt-1 flex flex-wrap gap-1.5">
            <Pill tone={CHIP_TONE(status)}>{status ? statusLabel(order.status, t) : t("home.received")}</Pill>
            {status !== "CANCELLED" && <Pill tone={order.paid ? "green" : "red"}>{t(order.paid ? "home.paid" : "home.unpaid")}</Pill>}
          </div>
        </div>
        <div className="text-right">
          <p className="font-bold tabular-nums">{formatMoney(order.total_amount, prefix)}</p>
          <p className="text-xs text-slate-500 dark:text-slate-400">{dashboardAge(order.created_at)}</p>
        </div>
      </div>
      <div className="mt-3 flex gap-2">
        {showPrimary && (
          <button
            type="button"
            data-primary-action={primary.action}
            disabled={primary.disabled}
            onClick={run}
            className={cx(
              "h-9 flex-1 rounded-lg text-sm font-bold",
              primary.disabled ? "bg-slate-200 text-slate-500 dark:bg-slate-700 dark:text-slate-400" : "bg-emerald-700 text-white hover:bg-emerald-800",
            )}
          >
            {labelText(primary.label, t)}
          </button>
        )}
        <button type="button" onClick={onDetails}
          className="h-9 flex-1 rounded-lg border border-slate-200 bg-white text-sm font-semibold hover:bg-slate-50 dark:border-slate-700 dark:bg-slate-900 dark:hover:bg-slate-800">
          {t("home.details")}
        </button>
      </div>
    </div>
  );
}

/** The start page: counters, shortcuts, the newest calls and orders. */
export default function HomePage({ isActive }: TabPageProps) {
  const { t } = useI18n();
  const navigate = useNavigate();
  const theme = usePageTheme();
  const { merchant } = useMerchant();
  const merchantId = merchant?.id ?? null;
  const stats = useHomeStats(merchantId);
  const requests = useServiceRequests(merchantId, { limit: 5 });
  const recent = useOrders(merchantId, { limit: 5 });
  const { busyId, complete } = useCompleteRequest({
    lists: ["service-requests", "home-stats"],
    successText: t("home.request_completed"),
    failureMessage: () => t("home.request_failed"),
  });
  const { ask, dialog } = useConfirmRequest();
  const [detailsId, setDetailsId] = useState<string | null>(null);

  const rightContent = useMemo(() => {
    const refresh = async () => {
      if (!merchantId) return;
      try {
        await forceSyncOperationalData(merchantId, { fullRefresh: true });
      } catch {
        toastStore.show(t("home.sync_failed"), "error");
        return;
      }
      (["home-stats", "orders", "service-requests"] as const).forEach(invalidate);
      toastStore.show(t("home.refreshed"), "success");
    };
    return (
      <IconButton label={t("common.refresh")} onClick={() => void refresh()}>
        <RotateCw className="size-4.5" />
      </IconButton>
    );
  }, [merchantId, t]);
  useHeader({ title: t("home.dashboard"), showBack: false, rightContent }, isActive);

  if (!isActive) return null;
  const confirm = (order: Order) => changeOrderStatus(order, "CONFIRMED", "dashboard", statusChangeDeps({ merchantId, t, confirm: ask }));
  const prefix = merchant?.currency || "$";
  const details = recent.orders.find((o) => o.id === detailsId) ?? null;

  return (
    <div data-testid="home-page" data-theme={theme} className="min-h-full space-y-5 p-5" style={{ background: theme === "dark" ? "#0B1120" : "#F3F4F6" }}>
      <div className="grid grid-cols-2 gap-4 lg:grid-cols-4">
        {COUNTERS.map(({ field, key, icon: Icon, tile }) => (
          <div key={field} data-counter={field} className={cx(card, "flex items-center gap-4 p-4")}>
            <span className={cx("grid size-12 shrink-0 place-items-center rounded-xl text-white shadow-sm", tile)}>
              <Icon className="size-6" />
            </span>
            <div className="min-w-0">
              <p className="text-sm leading-tight font-medium text-slate-500 dark:text-slate-400">{t(key)}</p>
              <p data-value className="text-2xl font-bold tabular-nums">{stats.isLoading && !stats.data ? "..." : (stats.data?.[field] ?? 0)}</p>
              {stats.data && <CounterCaption field={field} stats={stats.data} />}
            </div>
          </div>
        ))}
      </div>

      <section className={cx(card, "p-4")}>
        <h2 className="mb-3 flex items-center gap-2 font-bold">
          <Zap className="size-4.5 text-amber-500" />
          {t("home.quick_actions")}
        </h2>
        <div className="grid grid-cols-4 gap-3">
          {QUICK_LINKS.map(({ key, icon: Icon, to, tile }) => (
            <button key={key} type="button" onClick={() => navigate(to)}
              className="flex items-center gap-3 rounded-xl border border-slate-200 p-3 text-left font-semibold transition hover:-translate-y-0.5 hover:shadow-sm dark:border-slate-800">
              <span className={cx("grid size-10 shrink-0 place-items-center rounded-lg", tile)}>
                <Icon className="size-5" />
              </span>
              <span className="min-w-0 text-sm leading-tight">{t(key)}</span>
            </button>
          ))}
        </div>
      </section>

      <div className="grid grid-cols-2 gap-5">
        <Panel icon={<Bell className="size-4.5 text-orange-500" />} title={t("home.recent_alerts")} linkText={t("home.view_all")} onLink={() => navigate("/services")}>
          {requests.isLoading && requests.data.length === 0 ? (
            <Placeholder icon={<Clock className="size-6" />} text={t("home.loading_alerts")} />
          ) : requests.data.length === 0 ? (
            <Placeholder icon={<CheckCircle2 className="size-8 text-emerald-500" />} title={t("home.all_clear")} text={t("home.no_recent_alerts")} />
          ) : (
            requests.data.map((r) => <RequestCard key={r.id} request={r} busy={busyId === r.id} onComplete={() => void complete(r)} />)
          )}
        </Panel>
        <Panel icon={<Receipt className="size-4.5 text-blue-500" />} title={t("home.recent_orders")} linkText={t("home.view_queue")} onLink={() => navigate("/orders")}>
          {recent.isLoading && recent.orders.length === 0 ? (
            <Placeholder icon={<Clock className="size-6" />} text={t("home.loading_orders")} />
          ) : recent.orders.length === 0 ? (
            <Placeholder icon={<Coffee className="size-8 text-slate-400" />} title={t("home.quite_time")} text={t("home.no_recent_orders")} />
          ) : (
            recent.orders.map((o) => <OrderCard key={o.id} order={o} prefix={prefix} onConfirm={() => void confirm(o)} onDetails={() => setDetailsId(o.id)} />)
          )}
        </Panel>
      </div>
      <OrderDetailModal order={details} onClose={() => setDetailsId(null)} onUpdated={() => undefined} />
      {dialog}
    </div>
  );
}
