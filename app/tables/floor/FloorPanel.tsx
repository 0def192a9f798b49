import { Coffee, ConciergeBell, Lock, RotateCcw, ShoppingCart, Unlock, X } from "lucide-react";
import { useState } from "react";
import { formatMoney } from "../../../shared/money";
import { Button, cx, getCurrencySymbol, Spinner, toastStore, useI18n } from "../../core";
import { api, invalidate, readyToServe, type Merchant, type Order, type TableView } from "../../data";
import { dashboardAge, FireCourseButtons, heldCourses, HeldBadge, isHeld, isLineCancelled, shortNumber } from "../../orders";
import { StatusChip } from "../drawing/StatusChip";
import { canReserve, shownStatus, tableStatusStyle } from "../model/status";
import { canTransfer, type TransferKind } from "../model/transfer";
import { TransferButtons, TransferDialog } from "../shared/TransferDialog";
import { useSessionOrder } from "../shared/useSessionOrder";
import { useTableActions } from "../shared/useTableActions";
import { useTableNavigation } from "../shared/useTableNavigation";
import type { FloorTable } from "./FloorTile";

const NONE: ReadonlySet<string> = new Set();

/** Food the kitchen bumped, waiting to be taken to the table; "Served" clears it on every console. */
function ReadyToServe({ order }: { order: Order }) {
  const { t } = useI18n();
  const [busy, setBusy] = useState(false);
  const serve = async () => {
    setBusy(true);
    const { error } = await api.serveReadyLines(order.id);
    setBusy(false);
    if (error) return toastStore.show(error || t("orders.failed_served"), "error");
    invalidate("orders");
    toastStore.show(t("orders.marked_served"), "success");
  };
  return (
    <div data-ready-to-serve className="flex items-center justify-between gap-2 rounded-xl border border-amber-300 bg-amber-50 px-3 py-2 text-sm font-semibold text-amber-800 dark:border-amber-500/40 dark:bg-amber-500/10 dark:text-amber-200">
      <span className="inline-flex items-center gap-1.5">
        <ConciergeBell className="size-4" />
        {t("orders.ready_to_serve")}
      </span>
      <Button variant="secondary" data-mark-served disabled={busy} onClick={() => void serve()}>
        {busy && <Spinner size="sm" />}
        {t("orders.mark_served")}
      </Button>
    </div>
  );
}

function OrderLines({ table, merchant }: { table: FloorTable; merchant: Merchant | null }) {
  const { t } = useI18n();
  const { order, loading } = useSessionOrder(table.current_session_id, merchant?.id);
  const symbol = merchant?.currency || getCurrencySymbol();
  const lines = order?.order_items ?? [];
  return (
    <div className="space-y-3">
      <div className="flex items-baseline justify-between">
        <h3 className="text-sm font-semibold">{t("tables.current_order")}</h3>
        <span data-order-number className="font-mono text-xs text-slate-500 dark:text-slate-400">{order ? shortNumber(order.order_number) : ""}</span>
      </div>
      {order && readyToServe(order) && <ReadyToServe order={order} />}
      {loading ? (
        <p className="text-sm text-slate-500 dark:text-slate-400">{t("common.loading")}</p>
      ) : lines.length === 0 ? (
        <p className="text-sm text-slate-500 dark:text-slate-400">{t("tables.no_items")}</p>
      ) : (
        <ul className="space-y-1.5 text-sm" data-session-order>
          {lines.map((line) => (
            <li key={line.id} data-line-cancelled={isLineCancelled(line, NONE) || undefined}
              className={cx("flex justify-between gap-2", isLineCancelled(line, NONE) && "text-slate-400 line-through")}>
              <span>
                <span className="font-semibold">{line.quantity}x</span> {line.item_name}
                {isHeld(line) && <> <HeldBadge course={line.course_name} /></>}
              </span>
              <span className="tabular-nums">{formatMoney(line.line_total, symbol)}</span>
            </li>
          ))}
        </ul>
      )}
      {order && String(order.status).toUpperCase() === "CONFIRMED" && (
        <FireCourseButtons orderId={order.id} merchantId={merchant?.id} courses={heldCourses(lines)} />
      )}
      <dl className="space-y-1 border-t border-slate-200 pt-3 text-sm dark:border-slate-700">
        {([["tables.subtotal", order?.subtotal], ["tables.tax", order?.tax_amount], ["tables.total", order?.total_amount]] as const).map(([key, value]) => (
          <div key={key} className={key === "tables.total" ? "flex justify-between font-bold" : "flex justify-between text-slate-500 dark:text-slate-400"}>
            <dt>{t(key)}</dt>
            <dd className="tabular-nums">{formatMoney(value ?? 0, symbol)}</dd>
          </div>
        ))}
      </dl>
    </div>
  );
}

/** The side panel of the floor: the chosen table's session, its order and the table actions. */
export function FloorPanel({ table, tables, merchant, onClose, onChange, onMoved }: {
  table: FloorTable;
  tables: readonly TableView[];
  merchant: Merchant | null;
  onClose: () => void;
  onChange: (table: FloorTable) => void;
  onMoved: (tableId: string) => void;
}) {
  const { t } = useI18n();
  const [transfer, setTransfer] = useState<TransferKind | null>(null);
  const status = shownStatus(table);
  const style = tableStatusStyle(status);
  const { takeOrder, payNow } = useTableNavigation();
  const actions = useTableActions(table.id, (action) => {
    if (action === "reset") {
      onChange({ ...table, status: "AVAILABLE", detailedStatus: "AVAILABLE", current_session_id: null, session: undefined, duration: undefined });
      return toastStore.show(t("tables.table_reset"), "success");
    }
    const next = action === "reserve" ? "RESERVED" : "AVAILABLE";
    onChange({ ...table, status: next, detailedStatus: next });
    toastStore.show(t(action === "reserve" ? "tables.table_reserved" : "tables.table_unreserved"), "success");
  });
  const reserved = status === "RESERVED";

  return (
    <aside data-floor-panel={table.table_number} className="flex w-80 shrink-0 flex-col border-l border-slate-200 bg-white dark:border-slate-800 dark:bg-slate-900">
      <header className="flex items-start justify-between gap-2 border-b border-slate-200 p-4 dark:border-slate-800">
        <div className="space-y-1">
          <div className="flex items-center gap-2">
            <h2 className="text-lg font-bold">{t("home.table")} {table.table_number}</h2>
            <StatusChip tone={style.tone}>{t(style.labelKey)}</StatusChip>
          </div>
          <p className="text-xs text-slate-500 dark:text-slate-400">
            {table.session?.started_at ? `${t("tables.started")} ${dashboardAge(table.session.started_at)}` : t("tables.no_session")}
          </p>
        </div>
        <button type="button" onClick={onClose} aria-label={t("common.close")} className="rounded-lg p-1.5 text-slate-400 hover:bg-slate-100 dark:hover:bg-slate-800">
          <X className="size-4" />
        </button>
      </header>
      <div className="flex gap-2 border-b border-slate-200 p-4 dark:border-slate-800">
        {reserved ? (
          <Button variant="secondary" className="flex-1" disabled={actions.busy} onClick={() => void actions.run("unreserve")}>
            <Unlock className="size-4" />
            {t("tables.unreserve")}
          </Button>
        ) : canReserve(status) ? (
          <Button variant="secondary" className="flex-1" disabled={actions.busy} onClick={() => void actions.run("reserve")}>
            <Lock className="size-4" />
            {t("tables.reserve")}
          </Button>
        ) : null}
        <Button variant="secondary" className="flex-1" disabled={actions.busy} onClick={actions.askReset}>
          {actions.busy ? <Spinner size="sm" /> : <RotateCcw className="size-4" />}
          {t("tables.reset")}
        </Button>
      </div>
      {canTransfer(table) && (
        <div className="flex gap-2 border-b border-slate-200 px-4 py-3 dark:border-slate-800">
          <TransferButtons onChoose={setTransfer} />
        </div>
      )}
      <div className="min-h-0 flex-1 overflow-y-auto p-4">
        {table.session ? (
          <OrderLines table={table} merchant={merchant} />
        ) : (
          <div className="flex flex-col items-center gap-2 py-10 text-center text-slate-500 dark:text-slate-400">
            <Coffee className="size-8 text-slate-300" />
            <p className="font-semibold text-slate-700 dark:text-slate-200">{t("tables.no_session")}</p>
            <p className="text-sm">{t("tables.no_session_desc")}</p>
          </div>
        )}
      </div>
      {(takeOrder || payNow) && (
        <footer className="flex gap-2 border-t border-slate-200 p-4 dark:border-slate-800">
          {takeOrder && (
            <Button variant="secondary" className="flex-1" onClick={() => takeOrder(table.id)}>
              <ShoppingCart className="size-4" />
              {t("tables.go_to_order")}
            </Button>
          )}
          {payNow && table.current_session_id && (
            <Button className="flex-1" onClick={() => table.current_session_id && payNow(table.current_session_id)}>
              {t("tables.pay_now")}
            </Button>
          )}
        </footer>
      )}
      {actions.resetDialog}
      <TransferDialog kind={transfer} table={table} tables={tables} onClose={() => setTransfer(null)}
        onDone={(kind, target) => {
          setTransfer(null);
          if (kind === "move") onMoved(target.id);
        }} />
    </aside>
  );
}
