import { ArrowRight, Printer, StickyNote, Trash2 } from "lucide-react";
import type { ReactNode } from "react";
import { useNavigate } from "react-router";
import { Button, cx, Dialog, DialogBody, DialogContent, DialogFooter, DialogHeader, DialogTitle, useCurrencySymbol } from "../../core";
import type { Order, OrderItem } from "../../data";
import { formatMoney, fullNumber, labelText, modalAge, modalTaxLines, normalizeOrderStatus, orderDetailAction, roundNote } from "../model";
import { checkoutOffered, checkoutPath } from "../shared/checkout";
import { AmountRows, CancelLineButton, Pill, QuantityStepper, RoundNoteText, type Tone } from "../shared/pieces";

const roundsOf = (order: Order) => [...new Set((order.order_items ?? []).map((line) => Number(line.submission_round) || 1))].sort((a, b) => a - b);
import { useOrderDetail } from "./useOrderDetail";

const MODAL_TONES: Record<string, Tone> = { PENDING: "orange", CONFIRMED: "blue", COMPLETED: "green" };

/** A stand-in picture for lines without one, picked from the dish's name. */
export function dishEmoji(name: unknown): string {
  const text = String(name ?? "");
  if (/Coffee|Cappuccino/.test(text)) return "☕";
  if (/Muffin|Cake/.test(text)) return "🧁";
  if (/Croissant/.test(text)) return "🥐";
  return "🍽️";
}

function LineRow({ line, cancelled, canCancel, onCancel, symbol, cancelLabel, stepper }: {
  line: OrderItem; cancelled: boolean; canCancel: boolean; onCancel: () => void; symbol: string; cancelLabel: string; stepper: ReactNode;
}) {
  const modifiers = (line.selected_modifiers ?? []).map((m: { name?: string }) => m?.name).filter(Boolean).join(" • ");
  return (
    <li data-line={line.id} data-cancelled={cancelled || undefined} className={cx("flex gap-3 py-3", cancelled && "opacity-40")}>
      <div className="grid size-14 shrink-0 place-items-center overflow-hidden rounded-xl bg-slate-100 text-2xl dark:bg-slate-800">
        {line.item_image_url ? <img src={line.item_image_url} alt="" className="size-full object-cover" /> : dishEmoji(line.item_name)}
      </div>
      <div className="min-w-0 flex-1">
        <div className="flex items-start gap-2">
          <p className={cx("min-w-0 flex-1 truncate font-semibold", cancelled && "line-through")}>{line.item_name}</p>
          {canCancel && <CancelLineButton label={cancelLabel} onClick={onCancel} size="size-7" />}
          <span className="font-semibold tabular-nums">{formatMoney(line.line_total, symbol)}</span>
        </div>
        <div className="mt-0.5 flex flex-wrap items-center gap-x-3 gap-y-1 text-xs text-slate-500 dark:text-slate-400">
          {modifiers && <span>{modifiers}</span>}
          {line.special_instructions && (
            <span className="inline-flex items-center gap-1 text-orange-600 dark:text-orange-400">
              <StickyNote className="size-3.5" />
              {line.special_instructions}
            </span>
          )}
        </div>
        <div className="mt-2">{stepper}</div>
      </div>
    </li>
  );
}

export interface OrderDetailModalProps {
  order: Order | null;
  onClose: () => void;
  onUpdated?: () => void;
}

function ModalContent({ order, onClose, onUpdated }: OrderDetailModalProps & { order: Order }) {
  const navigate = useNavigate();
  const detail = useOrderDetail(order, "modal", { onClose, onUpdated });
  const { t, locked } = detail;
  const symbol = useCurrencySymbol();
  const status = normalizeOrderStatus(order.status);
  const forward = orderDetailAction(order);
  const offered = forward && (forward.action === "complete_order" || checkoutOffered()) ? forward : null;
  const runForward = () => {
    if (!offered) return;
    if (offered.action === "complete_order") return void detail.changeStatus("COMPLETED");
    onClose();
    navigate(checkoutPath(order.id));
  };
  return (
    <>
      <DialogHeader>
        <DialogTitle>{t("order_detail.order_details")}</DialogTitle>
        <div className="mt-1 flex items-center gap-2 text-sm text-slate-500 dark:text-slate-400">
          <span>Table #{order.table_number || "—"}</span>
          <span>·</span>
          <Pill tone={MODAL_TONES[status] ?? "slate"}>{String(order.status ?? "")}</Pill>
        </div>
      </DialogHeader>
      <DialogBody>
        <p className="text-xs font-semibold tracking-wide text-slate-500 dark:text-slate-400">
          {fullNumber(order.order_number)} · {modalAge(order.created_at, t("kanban.time_now"))}
        </p>
        <h3 className="mt-3 text-sm font-bold">{t("order_detail.order_items")}</h3>
        {roundsOf(order).map((round) => (
          <RoundNoteText key={round} round={round} note={roundNote(order, round)} label={t("tables.round").replace("{n}", String(round))} />
        ))}
        <ul className="divide-y divide-slate-100 dark:divide-slate-800">
          {(order.order_items ?? []).map((line) => {
            const cancelled = detail.isCancelled(line);
            return (
              <LineRow key={line.id} line={line} cancelled={cancelled} canCancel={!locked && !cancelled}
                onCancel={() => detail.cancelLine(line)} symbol={symbol} cancelLabel={t("orders.cancel")}
                stepper={<QuantityStepper quantity={detail.quantityOf(line)} disabled={locked || cancelled} onStep={(d) => detail.step(line, d)}
                  decreaseLabel={t("common.decrease")} increaseLabel={t("common.increase")} />} />
            );
          })}
        </ul>
        <div className="mt-3 rounded-2xl bg-slate-50 p-4 dark:bg-slate-800/60">
          <AmountRows subtotalLabel={t("order_detail.subtotal")} subtotal={order.subtotal} taxLines={modalTaxLines(order, detail.merchant?.taxes)}
            totalLabel={t("order_detail.total_amount")} total={order.total_amount} symbol={symbol} />
        </div>
      </DialogBody>
      <DialogFooter className="justify-between">
        <div className="flex gap-2">
          {status === "PENDING" && (
            <Button variant="ghost" className="text-red-600 hover:bg-red-50 dark:text-red-400 dark:hover:bg-red-500/10" onClick={detail.voidOrder}>
              <Trash2 className="size-4" />
              {t("order_detail.void_order")}
            </Button>
          )}
          <Button variant="secondary" onClick={() => void detail.print()}>
            <Printer className="size-4" />
            {t("printer.print")}
          </Button>
          <Button variant="secondary" data-reprint-order onClick={() => void detail.reprint(null)}>
            {t("reprint.order")}
          </Button>
          {order.paid && (
            <Button variant="secondary" data-reprint-receipt onClick={() => void detail.reprintPaidReceipt()}>
              {t("reprint.receipt")}
            </Button>
          )}
        </div>
        <div className="flex gap-2">
          <Button variant="secondary" disabled={detail.saving || locked} onClick={() => void detail.saveChanges()}>
            {detail.saving ? t("common.saving") : t("common.save_changes")}
          </Button>
          {offered && (
            <Button onClick={runForward}>
              {labelText(offered.label, t)}
              <ArrowRight className="size-4" />
            </Button>
          )}
        </div>
      </DialogFooter>
      {detail.confirmDialog}
    </>
  );
}

/** The order's lines, amounts and actions over the page that opened it. */
export function OrderDetailModal({ order, onClose, onUpdated }: OrderDetailModalProps) {
  return (
    <Dialog open={!!order} onOpenChange={(open) => !open && onClose()}>
      <DialogContent onClose={onClose} className="max-w-xl">
        {order && <ModalContent order={order} onClose={onClose} onUpdated={onUpdated} />}
      </DialogContent>
    </Dialog>
  );
}
