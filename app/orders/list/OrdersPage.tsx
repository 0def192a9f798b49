import { useEffect, useMemo, useState, type UIEvent } from "react";
import { Columns3, Receipt } from "lucide-react";
import { useLocation } from "react-router";
import { formatMoney } from "../../../shared/money";
import { cx, dateFormat, useCurrencySymbol, LoadingBlock, Spinner, useHeader, useI18n, type TabPageProps } from "../../core";
import { useFirstLoadGate, useMerchant, useOrders, type Order } from "../../data";
import { OrderDetailEmbeddedPage } from "../detail/OrderDetailEmbeddedPage";
import { clockTime, groupByBusinessDay, normalizeOrderStatus, shortNumber, searchOrders, statusLabel, storeTimeZone, type DayGroup } from "../model";
import { EmptyState, Pill } from "../shared/pieces";
import { LIST_TONES } from "../shared/tones";
import { OrdersHeaderActions } from "../shared/OrdersHeaderActions";
import { useOrdersRefresh } from "../shared/useOrdersRefresh";

type Filter = "LIVE" | "COMPLETED" | "ALL";

const FILTERS: readonly { value: Filter; key: string; statuses?: string[] }[] = [
  { value: "LIVE", key: "orders.filter_live", statuses: ["PENDING", "CONFIRMED"] },
  { value: "COMPLETED", key: "orders.filter_completed", statuses: ["COMPLETED"] },
  { value: "ALL", key: "orders.filter_all" },
];

const PAGE_SIZE = 30;
const NEAR_BOTTOM_PX = 120;

const selectable = (o: Order): boolean =>
  typeof o.id === "string" && typeof o.status === "string" && typeof o.table_number === "string" && typeof o.order_number === "string";

function OrderRow({ order, selected, onSelect, zone, symbol }: { order: Order; selected: boolean; onSelect: () => void; zone: string; symbol: string }) {
  const { t } = useI18n();
  const status = normalizeOrderStatus(order.status);
  const time = clockTime(order.created_at, zone);
  return (
    <li className="border-b border-slate-100 last:border-b-0 dark:border-slate-800">
      <button
        type="button"
        data-order-id={order.id}
        aria-current={selected || undefined}
        onClick={onSelect}
        className={cx(
          "flex w-full cursor-pointer items-center gap-3 px-4 py-3 text-left outline-none focus-visible:bg-slate-100 dark:focus-visible:bg-slate-800",
          selected ? "bg-blue-50 dark:bg-blue-500/10" : "hover:bg-slate-50 dark:hover:bg-slate-800/50",
        )}
      >
        <span className="block min-w-0 flex-1">
          <span className="flex flex-wrap items-center gap-1.5">
            <span className="font-semibold">{t("home.table")} {order.table_number || "—"}</span>
            <Pill tone={LIST_TONES[status] ?? "slate"}>{statusLabel(order.status, t)}</Pill>
            {order.paid ? <Pill tone="green">{t("orders.paid")}</Pill> : status === "COMPLETED" && <Pill tone="orange">{t("orders.unpaid")}</Pill>}
            {order.sync_status && order.sync_status !== "SYNCED" && <span data-waiting-sync><Pill tone="slate">{t("connection.waiting")}</Pill></span>}
          </span>
          <span className="mt-0.5 block text-xs text-slate-600 dark:text-slate-400">
            {shortNumber(order.order_number)}
            {time && ` · ${time}`}
          </span>
        </span>
        <span className="font-semibold tabular-nums">{formatMoney(order.total_amount, symbol)}</span>
      </button>
    </li>
  );
}

function GroupHeading({ group, zone }: { group: DayGroup; zone: string }) {
  const { t, lang } = useI18n();
  const first = group.orders[0]?.created_at;
  const text =
    group.relative === "today" ? t("orders.today")
    : group.relative === "yesterday" ? t("orders.yesterday")
    : first ? dateFormat(lang, { weekday: "long", month: "short", day: "numeric", timeZone: zone }).format(new Date(first)) : group.day;
  return (
    <h3 className="sticky top-0 z-10 bg-slate-50/95 px-4 py-1.5 text-xs font-bold tracking-wide text-slate-500 uppercase backdrop-blur dark:bg-slate-950/90 dark:text-slate-400">
      {text}
    </h3>
  );
}

/** The store's orders grouped by business day, with the selected one beside them. */
export default function OrdersPage({ isActive, searchQuery }: TabPageProps) {
  const { t } = useI18n();
  const { merchant } = useMerchant();
  const merchantId = merchant?.id ?? null;
  const zone = storeTimeZone(merchant?.timezone);
  const [filter, setFilter] = useState<Filter>("ALL");
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const symbol = useCurrencySymbol();
  // The alert banner opens the order it is about.
  const location = useLocation();
  const openOrderId = (location.state as { openOrderId?: string } | null)?.openOrderId;
  useEffect(() => {
    if (!openOrderId) return;
    setFilter("ALL");
    setSelectedId(openOrderId);
  }, [openOrderId, location.key]);
  const statuses = FILTERS.find((f) => f.value === filter)?.statuses;
  const { orders, isLoading, isFetchingNextPage, hasNextPage, fetchNextPage, refetch } = useOrders(merchantId, { status: statuses, limit: PAGE_SIZE });
  const ready = useFirstLoadGate({ enabled: !!merchantId, isLoading, resetKey: merchantId });
  const refresh = useOrdersRefresh({ merchantId, isLoading, refetch });

  const rightContent = useMemo(
    () => <OrdersHeaderActions switchLabel={t("orders.kanban_view")} SwitchIcon={Columns3} to="/orders/kanban" onRefresh={() => void refresh()} />,
    [t, refresh],
  );
  useHeader({ title: t("orders.title"), showBack: false, rightContent }, isActive);

  const shown = useMemo(() => searchOrders(orders, searchQuery), [orders, searchQuery]);
  const groups = useMemo(() => groupByBusinessDay(shown, zone), [shown, zone]);
  const selected = shown.find((o) => o.id === selectedId && selectable(o)) ?? null;
  useEffect(() => {
    if (selectedId && !isLoading && !selected) setSelectedId(null);
  }, [selectedId, isLoading, selected]);

  const chooseFilter = (value: Filter) => {
    setFilter(value);
    setSelectedId(null);
  };
  const onScroll = (e: UIEvent<HTMLDivElement>) => {
    const el = e.currentTarget;
    if (el.scrollHeight - el.scrollTop - el.clientHeight <= NEAR_BOTTOM_PX && hasNextPage && !isFetchingNextPage) void fetchNextPage();
  };

  return (
    <div data-testid="orders-page" className="flex h-full min-h-0">
      <aside className="flex w-[420px] shrink-0 flex-col border-r border-slate-200 bg-white dark:border-slate-800 dark:bg-slate-900">
        <div className="p-3">
          <div role="tablist" className="grid grid-cols-3 gap-1 rounded-xl bg-slate-100 p-1 dark:bg-slate-800">
            {FILTERS.map((f) => (
              <button
                key={f.value}
                type="button"
                role="tab"
                aria-selected={filter === f.value}
                data-filter={f.value}
                onClick={() => chooseFilter(f.value)}
                className={cx(
                  "h-8 rounded-lg text-sm font-semibold transition-colors",
                  filter === f.value ? "bg-white text-slate-900 shadow-sm dark:bg-slate-950 dark:text-white" : "text-slate-600 hover:text-slate-800 dark:text-slate-400 dark:hover:text-slate-200",
                )}
              >
                {t(f.key)}
              </button>
            ))}
          </div>
        </div>
        <div data-testid="orders-list" className="min-h-0 flex-1 overflow-y-auto" onScroll={onScroll}>
          {!ready ? (
            <LoadingBlock message={t("common.loading")} />
          ) : shown.length === 0 ? (
            <EmptyState icon={<Receipt className="size-7" />} title={t("orders.no_orders")} text={t("orders.up_to_date")} />
          ) : (
            <>
              {groups.map((group, i) => (
                <section key={`${group.day}-${i}`}>
                  <GroupHeading group={group} zone={zone} />
                  <ul>
                    {group.orders.map((order) => (
                      <OrderRow key={order.id} order={order} selected={order.id === selectedId} onSelect={() => setSelectedId(order.id)} zone={zone} symbol={symbol} />
                    ))}
                  </ul>
                </section>
              ))}
              {isFetchingNextPage && (
                <div className="flex justify-center py-4">
                  <Spinner size="sm" />
                </div>
              )}
              {!hasNextPage && shown.length > 5 && (
                <p className="py-4 text-center text-xs font-medium text-slate-400 dark:text-slate-500">{t("orders.end_of_orders")}</p>
              )}
            </>
          )}
        </div>
      </aside>
      <div className="min-w-0 flex-1 overflow-y-auto bg-slate-50 dark:bg-slate-950">
        {selected ? (
          <OrderDetailEmbeddedPage
            key={selected.id}
            order={selected}
            currencySymbol={symbol}
            onClose={() => setSelectedId(null)}
            onUpdated={() => void refetch()}
          />
        ) : (
          <EmptyState icon={<Receipt className="size-7" />} title={t("orders.select_order")} text={t("orders.select_order_desc")} />
        )}
      </div>
    </div>
  );
}
