import { Printer, StickyNote, X } from "lucide-react";
import type { ReactNode } from "react";
import { useNavigate } from "react-router";
import { formatMoney } from "../../../shared/money";
import { Button, cx, formatStoreTime, useI18n } from "../../core";
import type { Order, OrderItem } from "../../data";
import {
  embeddedTaxLines, fullNumber, heldCourses, isHeld, labelText, liveSubtotal, normalizeOrderStatus, orderPrimaryAction, relativeAge, roundGroups, roundNote, statusLabel,
} from "../model";
import { checkoutOffered, checkoutPath } from "../shared/checkout";
import { FireCourseButtons, HeldBadge } from "../shared/FireCourseButtons";
import { RoundStateBadge } from "../shared/RoundStateBadge";
import { AmountRows, CancelLineButton, IconButton, Pill, QuantityStepper, RoundNoteText } from "../shared/pieces";
import { LIST_TONES } from "../shared/tones";
import { useOrderDetail } from "./useOrderDetail";

export interface OrderDetailEmbeddedPageProps {
  order: Order;
  onClose: () => void;
  onUpdated?: () => void;
  currencySymbol: string;
}

function useRoundAge() {
  const { t, lang } = useI18n();
  return (iso: string) =>
    relativeAge(iso, {
      justNow: t("tables.just_now"),
      minutes: (n) => t("tables.min_ago").replace("{n}", String(n)),
      hours: (n) => t("tables.hour_ago").replace("{n}", String(n)),
      days: (n) => t("tables.day_ago").replace("{n}", String(n)),
      date: (at) => formatStoreTime(at, "date", lang),
    });
}

function Line({ line, cancelled, canCancel, onCancel, symbol, cancelLabel, stepper }: {
  line: OrderItem; cancelled: boolean; canCancel: boolean; onCancel: () => void; symbol: string; cancelLabel: string; stepper: ReactNode;
}) {
  return (
    <li data-line={line.id} data-cancelled={cancelled || undefined} className={cx("py-3", cancelled && "opacity-40")}>
      <div className="flex items-start gap-3">
        <div className="min-w-0 flex-1">
          <p className={cx("text-base font-semibold", cancelled && "line-through")}>{line.item_name}</p>
          {isHeld(line) && <HeldBadge course={line.course_name} />}
          <p className="text-sm text-slate-500 dark:text-slate-400">
            {line.quantity ?? 1}x {formatMoney(line.unit_price, symbol)}
          </p>
        </div>
        {canCancel && <CancelLineButton label={cancelLabel} onClick={onCancel} size="size-8" />}
        <span className="font-semibold tabular-nums">{formatMoney(line.line_total, symbol)}</span>
      </div>
      {stepper && <div className="mt-1.5">{stepper}</div>}
      {(line.selected_modifiers ?? []).map((m: { name?: string }, i: number) => (
        <p key={i} className="text-sm text-slate-500 dark:text-slate-400">+ {m?.name}</p>
      ))}
      {line.special_instructions && (
        <p className="mt-1.5 flex items-center gap-1.5 rounded-lg bg-orange-50 px-2.5 py-1.5 text-sm text-orange-700 dark:bg-orange-500/10 dark:text-orange-300">
          <StickyNote className="size-3.5 shrink-0" />
          {line.special_instructions}
        </p>
      )}
    </li>
  );
}

/** The selected order in the orders list's right pane, its lines grouped by ordering round. */
export function OrderDetailEmbeddedPage({ order, onClose, onUpdated, currencySymbol: symbol }: OrderDetailEmbeddedPageProps) {
  const navigate = useNavigate();
  const detail = useOrderDetail(order, "embedded", { onClose, onUpdated });
  const { t, locked } = detail;
  const roundAge = useRoundAge();
  const status = normalizeOrderStatus(order.status);
  const lines = order.order_items ?? [];
  const subtotal = liveSubtotal(lines, detail.cancelledIds);
  const primary = orderPrimaryAction(order);
  const offered = primary.action !== "go_to_checkout" || checkoutOffered();
  const inert = primary.disabled;
  const runPrimary = () => {
    if (inert) return;
    if (primary.action === "confirm") void detail.changeStatus("CONFIRMED");
    else if (primary.action === "go_to_checkout") navigate(checkoutPath(order.id));
  };
  const title = order.table_number ? `${t("home.table")} #${order.table_number}` : `${t("home.table")} #${String(order.order_number ?? "").slice(-3)}`;

  return (
    <div data-testid="order-detail-embedded" className="flex h-full min-h-0 flex-col gap-4 p-5">
      <div className="flex items-start gap-3">
        <div className="min-w-0 flex-1">
          <div className="flex flex-wrap items-center gap-2">
            <h2 className="text-2xl font-bold tracking-tight">{title}</h2>
            <Pill tone={LIST_TONES[status] ?? "slate"}>{statusLabel(order.status, t)}</Pill>
            {order.paid && <Pill tone="green">{t("orders.paid")}</Pill>}
          </div>
          <p className="mt-0.5 text-sm font-medium text-slate-500 dark:text-slate-400">{fullNumber(order.order_number)}</p>
        </div>
        <button type="button" aria-label={t("order_detail.close")} title={t("common.close")} onClick={onClose}
          className="grid size-9 place-items-center rounded-xl text-slate-500 hover:bg-slate-100 dark:hover:bg-slate-800">
          <X className="size-5" />
        </button>
      </div>

      <div className="max-h-[55vh] min-h-0 overflow-y-auto rounded-2xl border border-slate-200 bg-white px-4 dark:border-slate-800 dark:bg-slate-900">
        {lines.length === 0 ? (
          <p className="py-8 text-center text-sm text-slate-500">{t("orders.no_items")}</p>
        ) : (
          roundGroups(lines).map((group) => (
            <section key={group.round} data-round={group.round} className="border-b border-slate-100 last:border-b-0 dark:border-slate-800">
              <header className="flex items-center justify-between pt-3 text-xs font-bold tracking-wide text-slate-500 uppercase dark:text-slate-400">
                <span className="flex items-center gap-2">
                  {t("tables.round").replace("{n}", String(group.round))}
                  <RoundStateBadge lines={group.lines} />
                </span>
                <span className="flex items-center gap-2 font-medium normal-case">
                  {roundAge(group.time)}
                  <button type="button" data-reprint-round={group.round} title={t("reprint.round").replace("{n}", String(group.round))}
                    aria-label={t("reprint.round").replace("{n}", String(group.round))} onClick={() => void detail.reprint(group.round)}
                    className="grid size-7 place-items-center rounded-lg text-slate-500 hover:bg-slate-100 dark:hover:bg-slate-800">
                    <Printer className="size-4" />
                  </button>
                </span>
              </header>
              <RoundNoteText round={group.round} note={roundNote(order, group.round)} />
              <ul className="divide-y divide-slate-100 dark:divide-slate-800">
                {group.lines.map((line) => {
                  const cancelled = detail.isCancelled(line);
                  return (
                    <Line key={line.id} line={line} cancelled={cancelled} canCancel={!locked && !cancelled}
                      onCancel={() => detail.cancelLine(line)} symbol={symbol} cancelLabel={t("orders.cancel")}
                      stepper={locked ? null : (
                        <QuantityStepper quantity={detail.quantityOf(line)} disabled={cancelled} onStep={(d) => detail.step(line, d)}
                          decreaseLabel={t("common.decrease")} increaseLabel={t("common.increase")} />
                      )} />
                  );
                })}
              </ul>
            </section>
          ))
        )}
      </div>

      <div className="rounded-2xl border border-slate-200 bg-white p-4 dark:border-slate-800 dark:bg-slate-900">
        <AmountRows subtotalLabel={t("tables.subtotal")} subtotal={subtotal} taxLines={embeddedTaxLines(order, detail.merchant?.taxes, subtotal)}
          totalLabel={t("tables.total_amount")} total={order.total_amount} symbol={symbol} />
      </div>

      <div className="space-y-2 rounded-2xl border border-slate-200 bg-white p-3 dark:border-slate-800 dark:bg-slate-900">
        <div className="flex gap-2">
          <IconButton label={t("common.print_button")} onClick={() => void detail.print()}>
            <Printer className="size-5" />
          </IconButton>
          {offered && (
            <button
              type="button"
              data-primary-action={primary.action}
              aria-disabled={inert || undefined}
              onClick={runPrimary}
              className={cx(
                "h-10 flex-1 rounded-xl text-sm font-bold transition-colors",
                inert ? "cursor-default bg-slate-200 text-slate-500 dark:bg-slate-800 dark:text-slate-400" : "bg-emerald-700 text-white hover:bg-emerald-800",
              )}
            >
              {labelText(primary.label, t)}
            </button>
          )}
          {!locked && (
            <Button variant="secondary" disabled={detail.saving} onClick={() => void detail.saveChanges()}>
              {detail.saving ? t("common.saving") : t("common.save_changes")}
            </Button>
          )}
        </div>
        <div className="flex gap-2">
          <Button variant="secondary" className="flex-1" data-reprint-order onClick={() => void detail.reprint(null)}>
            {t("reprint.order")}
          </Button>
          {order.paid && (
            <Button variant="secondary" className="flex-1" data-reprint-receipt onClick={() => void detail.reprintPaidReceipt()}>
              {t("reprint.receipt")}
            </Button>
          )}
        </div>
        {status === "CONFIRMED" && (
          <FireCourseButtons orderId={order.id} merchantId={detail.merchant?.id} courses={heldCourses(order.order_items ?? [])} />
        )}
        {(status === "PENDING" || status === "CONFIRMED") && (
          <Button variant="danger" className="w-full" onClick={detail.cancelOrder}>
            {t("orders.cancel_order")}
          </Button>
        )}
      </div>
      {detail.confirmDialog}
    </div>
  );
}
