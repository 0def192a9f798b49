import { useEffect, useMemo, useState } from "react";
import { getCurrencySymbol, toastStore, useI18n } from "../../core";
import { api, invalidate, useMerchant, type InvalidationList, type Order, type OrderItem } from "../../data";
import { printKitchenChange, printKitchenOrder, reprintKitchenTickets, reprintReceipt, type QuantityChange, type ReprintResult } from "../../printing";
import { changeOrderStatus, isFinalStatus, isLineCancelled, type OrderStatus } from "../model";
import { failureText, statusChangeDeps } from "../shared/statusDeps";
import { useConfirmRequest } from "../shared/useConfirmRequest";

export type DetailView = "modal" | "embedded";

interface Callbacks {
  onUpdated?: () => void;
  onClose: () => void;
}

/** Identity of the shown lines: a refreshed copy of the order starts the view afresh. */
const linesKey = (order: Order): string =>
  order.id + "|" + (order.order_items ?? []).map((l) => `${l.id}:${l.preparation_status ?? ""}:${l.quantity ?? ""}:${l.updated_at ?? ""}`).join(",");

const storedQuantities = (order: Order): Record<string, number> =>
  Object.fromEntries((order.order_items ?? []).map((l) => [l.id, Number(l.quantity ?? 1)]));

/** The quantities staff changed, only for lines still standing. */
const changedQuantities = (order: Order, edited: Record<string, number>, isCancelled: (line: OrderItem) => boolean): Record<string, number> =>
  Object.fromEntries(
    (order.order_items ?? []).filter((l) => !isCancelled(l) && edited[l.id] !== undefined && edited[l.id] !== Number(l.quantity ?? 1)).map((l) => [l.id, edited[l.id]!]),
  );

/**
 * What both detail views do to an order. The modal reports the backend's messages and refreshes the
 * dashboard too; the embedded page reports fixed texts and refreshes only the orders.
 */
export function useOrderDetail(order: Order, view: DetailView, { onUpdated, onClose }: Callbacks) {
  const { t } = useI18n();
  const { merchant } = useMerchant();
  const { ask, dialog } = useConfirmRequest();
  const [cancelledIds, setCancelledIds] = useState<ReadonlySet<string>>(new Set());
  const [quantities, setQuantities] = useState<Record<string, number>>(() => storedQuantities(order));
  const [saving, setSaving] = useState(false);
  const key = linesKey(order);
  useEffect(() => {
    setCancelledIds(new Set());
    setQuantities(storedQuantities(order));
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the key stands for the order's lines
  }, [key]);

  useEffect(() => api.acknowledgeAlert(order.id), [order.id]);

  const locked = isFinalStatus(order.status);
  const merchantId = merchant?.id ?? null;
  const events: InvalidationList[] = view === "modal" ? ["orders", "home-stats"] : ["orders"];
  const toast = toastStore.show;
  const failed = (failure: unknown, fallbackKey: string) =>
    toast((view === "modal" && failureText(failure)) || t(fallbackKey), "error");
  const warnLocked = () => toast(t("order_detail.cannot_edit"), "warning");
  const finish = () => {
    events.forEach(invalidate);
    onUpdated?.();
  };

  const cancelLine = (line: OrderItem) => {
    if (locked || isLineCancelled(line, cancelledIds)) return;
    ask({
      title: t("orders.cancel_item_confirm_title"),
      description: t("orders.cancel_item_confirm_desc").replace("{name}", line.item_name || t("orders.this_item")),
      confirmText: t("orders.cancel"),
      dismissText: t("common.back"),
      variant: "danger",
      run: async () => {
        try {
          const { error } = await api.cancelOrderItem(line.id);
          if (error) throw error;
          setCancelledIds((ids) => new Set(ids).add(line.id));
          toast(t("orders.item_cancelled_success"), "success");
          finish();
        } catch (failure) {
          failed(failure, "orders.failed_cancel_item");
        }
      },
    });
  };

  const cancelWhole = (description: string, confirmText: string, write: () => Promise<{ error?: unknown }>) => {
    if (locked) return warnLocked();
    ask({
      title: t("orders.cancel_confirm_title"),
      description,
      confirmText,
      dismissText: t("common.back"),
      variant: "danger",
      run: async () => {
        try {
          const { error } = await write();
          if (error) throw error;
          toast(t("orders.cancelled_success"), "success");
          finish();
          onClose();
        } catch (failure) {
          failed(failure, "orders.failed_cancel");
        }
      },
    });
  };

  const voidOrder = () => cancelWhole(t("order_detail.cancel_confirm_desc_void"), t("order_detail.void_order"), () => api.updateOrderStatus(order.id, "CANCELLED"));
  const cancelOrder = () => cancelWhole(t("orders.cancel_confirm_desc"), t("orders.cancel"), () => api.cancelOrder(order.id));

  const print = async () => {
    if (!merchantId) return;
    toast(t("printer.getting_printers"), "info");
    const result = await printKitchenOrder(order.id, { merchantId, isAuto: false }).catch((e: unknown) => ({ success: false, error: failureText(e) ?? undefined }));
    if (result.success) toast(t("printer.sent_to_all"), "success");
    else failed(result.error, "printer.failed");
  };

  const reported = (result: ReprintResult) => {
    if (result.failures.length === 0) toast(t("reprint.sent"), "success");
    else toast(t("reprint.failed").replace("{error}", result.failures.join("; ")), "error");
  };
  /** One round again (or the whole order with `round` null), marked REPRINT for the kitchen. */
  const reprint = async (round: number | null) => {
    if (!merchantId) return;
    reported(await reprintKitchenTickets(order, merchantId, round));
  };
  const reprintPaidReceipt = async () => {
    if (!merchantId || !order.paid) return;
    reported(
      await reprintReceipt(order, merchantId, {
        merchant: merchant ?? {}, currencySymbol: getCurrencySymbol(), subtotal: order.subtotal, tax: order.tax_amount,
      }),
    );
  };

  const changeStatus = (target: OrderStatus) => {
    if (locked) return warnLocked();
    const deps = statusChangeDeps({
      merchantId,
      t,
      confirm: ask,
      onChanged: () => {
        onUpdated?.();
        onClose();
      },
    });
    return changeOrderStatus(order, target, view, deps);
  };

  const isCancelled = useMemo(() => (line: OrderItem) => isLineCancelled(line, cancelledIds), [cancelledIds]);

  const quantityOf = (line: OrderItem): number => quantities[line.id] ?? Number(line.quantity ?? 1);
  const step = (line: OrderItem, delta: 1 | -1) => {
    if (locked) return warnLocked();
    if (isCancelled(line)) return;
    setQuantities((all) => ({ ...all, [line.id]: Math.max(1, quantityOf(line) + delta) }));
  };

  /** Rounds the kitchen already printed hear of a changed quantity on a ticket of its own. */
  const tellKitchen = async (changed: Record<string, number>) => {
    const printed = Number(order.last_printed_round ?? 0);
    const changes: QuantityChange[] = (order.order_items ?? [])
      .filter((line) => changed[line.id] !== undefined && Number(line.submission_round ?? 1) <= printed)
      .map((line) => ({ line, delta: changed[line.id]! - Number(line.quantity ?? 1) }));
    if (changes.length === 0 || !merchantId) return;
    const result = await printKitchenChange(order, changes, merchantId);
    if (result.failures.length > 0) toast(t("order_detail.change_ticket_failed").replace("{error}", result.failures.join("; ")), "error");
  };

  const saveChanges = async () => {
    if (locked) return warnLocked();
    const changed = changedQuantities(order, quantities, isCancelled);
    setSaving(true);
    try {
      if (Object.keys(changed).length > 0) {
        const { error } = await api.updateOrderItemQuantities(order.id, changed);
        if (error) throw error;
      }
      // Said once the change is stored (or queued for the backend), never before.
      toast(t("order_detail.changes_saved"), "success");
      await tellKitchen(changed);
      finish();
    } catch (failure) {
      failed(failure, "order_detail.failed_save");
    } finally {
      setSaving(false);
    }
  };

  return {
    t, merchant, locked, cancelledIds, isCancelled, cancelLine, voidOrder, cancelOrder, print, reprint, reprintPaidReceipt, changeStatus, confirmDialog: dialog,
    quantityOf, step, saveChanges, saving,
  };
}
