import { useMemo, useState } from "react";
import { CheckCheck, CheckCircle, ChevronRight, Clock, List, XCircle, type LucideIcon } from "lucide-react";
import { cx, FullPageLoading, useCurrencySymbol, useHeader, useI18n } from "../../core";
import { useFirstLoadGate, useMerchant, useOrders, type Order } from "../../data";
import { OrderDetailModal } from "../detail/OrderDetailModal";
import { BOARD_COLUMNS, boardAge, boardColumns, formatMoney, isOverdue, shortNumber, type ColumnKey } from "../model";
import { OrdersHeaderActions } from "../shared/OrdersHeaderActions";
import { useOrdersRefresh } from "../shared/useOrdersRefresh";

const BOARD_SIZE = 100;

const COLUMN_LOOK: Record<ColumnKey, { labelKey: string; icon: LucideIcon; circle: string; badge: string }> = {
  pending: { labelKey: "kanban.pending", icon: Clock, circle: "bg-orange-500", badge: "bg-orange-100 text-orange-700 dark:bg-orange-500/15 dark:text-orange-300" },
  confirmed: { labelKey: "kanban.confirmed", icon: CheckCircle, circle: "bg-blue-500", badge: "bg-blue-100 text-blue-700 dark:bg-blue-500/15 dark:text-blue-300" },
  completed: { labelKey: "kanban.completed", icon: CheckCheck, circle: "bg-emerald-500", badge: "bg-emerald-100 text-emerald-700 dark:bg-emerald-500/15 dark:text-emerald-300" },
  cancelled: { labelKey: "kanban.cancelled", icon: XCircle, circle: "bg-slate-500", badge: "bg-slate-200 text-slate-600 dark:bg-slate-700 dark:text-slate-300" },
};

function Card({ order, column, symbol, onOpen }: { order: Order; column: ColumnKey; symbol: string; onOpen: () => void }) {
  const { t } = useI18n();
  const overdue = column === "pending" && isOverdue(order);
  const lines = order.order_items ?? [];
  const cancelled = column === "cancelled";
  return (
    <button
      type="button"
      data-order-id={order.id}
      data-overdue={overdue || undefined}
      onClick={onOpen}
      className={cx(
        "group w-full rounded-2xl border bg-white p-4 text-left shadow-sm transition hover:shadow-md dark:bg-slate-900",
        overdue ? "border-orange-400 ring-2 ring-orange-400/70" : "border-slate-200 dark:border-slate-800",
        cancelled && "opacity-75 grayscale-50 hover:opacity-100 hover:grayscale-0",
      )}
    >
      <div className="flex items-start justify-between gap-2">
        <div>
          <p className="font-bold">{t("kanban.table")} {order.table_number || "—"}</p>
          <p className="text-xs font-medium text-slate-500 dark:text-slate-400">{shortNumber(order.order_number)}</p>
        </div>
        <span
          className={cx(
            "rounded-full px-2 py-0.5 text-xs font-semibold tabular-nums",
            overdue ? "bg-orange-500 text-white" : "bg-slate-100 text-slate-600 dark:bg-slate-800 dark:text-slate-300",
          )}
        >
          {boardAge(order.created_at, t("kanban.time_now"))}
        </span>
      </div>
      <ul className="mt-3 space-y-1 text-sm text-slate-700 dark:text-slate-300">
        {lines.slice(0, 3).map((line) => (
          <li key={line.id} className={cx("truncate", cancelled && "line-through")}>
            <span className="font-semibold">{line.quantity ?? 1}×</span> {line.item_name}
          </li>
        ))}
        {lines.length > 3 && <li className="text-xs text-slate-500">{t("kanban.more_items").replace("{n}", String(lines.length - 3))}</li>}
      </ul>
      <div className="mt-3 flex items-end justify-between border-t border-slate-100 pt-2 dark:border-slate-800">
        <div>
          <p className="text-[11px] font-semibold tracking-wide text-slate-400 uppercase">{t("kanban.total")}</p>
          <p className="font-bold tabular-nums">{formatMoney(order.total_amount, symbol)}</p>
        </div>
        {column === "completed" ? (
          <span className={cx("text-xs font-bold", order.paid ? "text-emerald-600 dark:text-emerald-400" : "text-orange-600 dark:text-orange-400")}>
            {t(order.paid ? "kanban.paid" : "kanban.unpaid")}
          </span>
        ) : cancelled ? (
          <span className="text-xs font-bold text-slate-500">{t("kanban.void")}</span>
        ) : (
          <ChevronRight className="size-4 text-slate-400 transition-transform group-hover:translate-x-0.5" />
        )}
      </div>
    </button>
  );
}

/** Every recent order as a card in its status column. */
export default function KanbanPage() {
  const { t } = useI18n();
  const { merchant } = useMerchant();
  const merchantId = merchant?.id ?? null;
  const symbol = useCurrencySymbol();
  const [openId, setOpenId] = useState<string | null>(null);
  const { orders, isLoading, refetch } = useOrders(merchantId, { limit: BOARD_SIZE });
  const ready = useFirstLoadGate({ enabled: !!merchantId, isLoading, resetKey: merchantId });
  const refresh = useOrdersRefresh({ merchantId, isLoading, refetch });

  const rightContent = useMemo(
    () => <OrdersHeaderActions switchLabel={t("orders.list_view")} SwitchIcon={List} to="/orders" onRefresh={() => void refresh()} />,
    [t, refresh],
  );
  useHeader({ title: t("orders.kanban_view"), showBack: false, rightContent });

  const columns = useMemo(() => boardColumns(orders), [orders]);
  const open = orders.find((o) => o.id === openId) ?? null;
  if (!ready) return <FullPageLoading />;

  return (
    <div data-testid="kanban-board" className="flex h-full min-h-0 gap-4 overflow-x-auto p-4">
      {BOARD_COLUMNS.map(({ key }) => {
        const look = COLUMN_LOOK[key];
        const Icon = look.icon;
        const cards = columns[key];
        const label = t(look.labelKey);
        return (
          <section key={key} data-column={key} className={cx("flex w-80 shrink-0 flex-col rounded-2xl bg-slate-100/70 dark:bg-slate-900/60", key === "cancelled" && cards.length === 0 && "opacity-40")}>
            <header className="flex items-center gap-2 px-4 py-3">
              <span className={cx("grid size-7 place-items-center rounded-full text-white", look.circle)}>
                <Icon className="size-4" />
              </span>
              <h2 className="flex-1 font-bold">{label}</h2>
              <span data-count className={cx("rounded-full px-2 py-0.5 text-xs font-bold", look.badge)}>{cards.length}</span>
            </header>
            <div className="min-h-0 flex-1 space-y-3 overflow-y-auto px-3 pb-3">
              {cards.length === 0 ? (
                <p className="py-10 text-center text-sm text-slate-400 dark:text-slate-500">{t("kanban.no_orders").replace("{label}", label)}</p>
              ) : (
                cards.map((order) => <Card key={order.id} order={order} column={key} symbol={symbol} onOpen={() => setOpenId(order.id)} />)
              )}
            </div>
          </section>
        );
      })}
      <OrderDetailModal order={open} onClose={() => setOpenId(null)} onUpdated={() => void refetch()} />
    </div>
  );
}
