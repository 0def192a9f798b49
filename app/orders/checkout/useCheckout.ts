import { useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";
import { formatMoneyCompact, fromCents, toCents } from "../../../shared/money";
import { useCurrencySymbol, toastStore, useI18n } from "../../core";
import { api, invalidate, useLocalLiveQuery, useMerchant, type Order } from "../../data";
import { openCashDrawers, printReceiptOrQueue, selectReceiptPrinters } from "../../printing";
import { paymentReceipt } from "./paymentReceipt";
import { computeAmounts, type DiscountType, type SplitMode } from "./amounts";
import { pressKey, sanitizeAmountInput, type KeypadKey } from "./cashInput";
import { methodLabel, type PaymentMethod } from "./methods";
import { settlePayment, type PaymentPath } from "./settle";

export type KeypadTarget = "tendered" | "discount";

const TAP_TO_PAY_KEY = "square_tap_to_pay_enabled";

const shellPresent = (): boolean => typeof (window as { __DESKTOP_SHELL__?: { invoke?: unknown } }).__DESKTOP_SHELL__?.invoke === "function";

function useCheckoutOrder(orderId: string | undefined) {
  const { t } = useI18n();
  const navigate = useNavigate();
  const [order, setOrder] = useState<Order | null>(null);
  const [loading, setLoading] = useState(true);
  useEffect(() => {
    let live = true;
    setLoading(true);
    void api.getCheckoutOrder(orderId).then(({ data, error }) => {
      if (!live) return;
      setLoading(false);
      if (error || !data) {
        if (error) console.error("Checkout: order not read:", error);
        toastStore.show(t("checkout.failed_load_order"), "error");
        navigate("/orders");
        return;
      }
      setOrder(data);
    });
    return () => {
      live = false;
    };
    // t and navigate are stable for the page's life; the order is read again only for a new parameter.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [orderId]);
  return { order, setOrder, loading };
}

/**
 * Follows the order as live updates bring it: a changed local copy is read again from the backend
 * (the page needs its lines and figures whole), and `onTerminalPaid` runs when a checkout waiting on
 * the terminal paid the order.
 */
function useFollowOrder(order: Order | null, setOrder: (order: Order) => void, onTerminalPaid: (order: Order) => void) {
  const local = useLocalLiveQuery(() => (order ? api.getLocalOrder(order.id) : Promise.resolve(undefined)), [order?.id], { enabled: !!order });
  const changed = local.data?.updated_at;
  const shown = useRef(order);
  shown.current = order;
  useEffect(() => {
    const before = shown.current;
    if (!before || !changed || changed === before.updated_at) return;
    void api.getCheckoutOrder(before.id).then(({ data }) => {
      if (!data || shown.current?.id !== data.id) return;
      setOrder(data);
      if (data.paid && !before.paid && before.terminal_due != null) onTerminalPaid(data);
    });
    // Runs once per change of the local copy; the callbacks are the page's own.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [changed]);
}

function useTerminalDevice(merchantId: string | undefined) {
  const [deviceId, setDeviceId] = useState("");
  useEffect(() => {
    if (!merchantId) return;
    void api.getSquareDeviceId(merchantId).then(({ data, error }) => {
      if (error) console.error("Checkout: terminal device not read:", error);
      setDeviceId(data ?? "");
    });
  }, [merchantId]);
  return deviceId;
}

/** The checkout page's state and actions; the amounts follow every change. */
export function useCheckout(orderId: string | undefined) {
  const { t } = useI18n();
  const navigate = useNavigate();
  const { merchant } = useMerchant();
  const { order, setOrder, loading } = useCheckoutOrder(orderId);
  const deviceId = useTerminalDevice(merchant?.id);
  const symbol = useCurrencySymbol();
  const [tapToPay] = useState(() => localStorage.getItem(TAP_TO_PAY_KEY) === "1" && shellPresent());
  const [processing, setProcessing] = useState(false);
  const [method, setMethod] = useState<PaymentMethod>("CREDIT_CARD");
  const [tendered, setTendered] = useState("");
  const [tipPercent, setTipPercent] = useState(0);
  const [split, setSplit] = useState<SplitMode>("whole");
  const [guests, setGuests] = useState(2);
  const [rounds, setRounds] = useState<ReadonlySet<number>>(new Set());
  const [items, setItems] = useState<ReadonlyMap<string, number>>(new Map());
  const [target, setTarget] = useState<KeypadTarget>("tendered");
  const [discountType, setDiscountType] = useState<DiscountType>("percent");
  const [discount, setDiscount] = useState("");
  const [splitOpen, setSplitOpen] = useState(false);

  // Another order starts with a clean page.
  useEffect(() => {
    setSplit("whole");
    setRounds(new Set());
    setItems(new Map());
    setDiscount("");
    setTipPercent(0);
    setTarget("tendered");
  }, [orderId]);
  // A paid order shows what the whole came to; nothing typed here applies to it.
  const amounts = useMemo(
    () => order?.paid
      ? computeAmounts({ order: { ...order, paid_base: 0 }, taxes: merchant?.taxes, split: "whole", guests, rounds, discountType, discount: "", tipPercent: 0 })
      : computeAmounts({ order: order ?? { order_items: [] }, taxes: merchant?.taxes, split, guests, rounds, items, discountType, discount, tipPercent }),
    [order, merchant?.taxes, split, guests, rounds, items, discountType, discount, tipPercent],
  );
  // What the order still asks for, tax included, before this payment's discount and tip.
  const remaining = useMemo(
    () => computeAmounts({ order: order ?? { order_items: [] }, taxes: merchant?.taxes, split: "whole", guests, rounds, discountType: "fixed", discount: "", tipPercent: 0 }).total,
    [order, merchant?.taxes, guests, rounds],
  );
  const dueText = formatMoneyCompact(fromCents(amounts.due));
  useEffect(() => setTendered(dueText), [dueText, order?.id]);

  // The split divides the bill; each share is still paid with the method chosen in the grid.
  const chooseMethod = (next: PaymentMethod) => setMethod(next);
  const applySplit = () => setSplitOpen(false);
  const payInOne = () => {
    setSplit("whole");
    setSplitOpen(false);
  };
  const chooseDiscountType = (type: DiscountType) => {
    setDiscountType(type);
    setTarget("discount");
  };
  const typeDiscount = (text: string) => setDiscount(sanitizeAmountInput(text));
  const setItemQuantity = (lineId: string, quantity: number) =>
    setItems((chosen) => {
      const next = new Map(chosen);
      if (quantity > 0) next.set(lineId, quantity);
      else next.delete(lineId);
      return next;
    });
  const toggleRound = (round: number) =>
    setRounds((chosen) => {
      const next = new Set(chosen);
      if (!next.delete(round)) next.add(round);
      return next;
    });
  const press = (key: KeypadKey) => {
    if (key === "Exact Amount") {
      setTarget("tendered");
      setTendered(dueText);
    } else if (target === "tendered") setTendered((text) => pressKey(text, key));
    else setDiscount((text) => sanitizeAmountInput(pressKey(text, key)));
  };

  const settle = async (path: PaymentPath, paidWith: PaymentMethod) => {
    if (!order) return;
    setProcessing(true);
    try {
      const settled = await settlePayment(
        {
          path, order, method: paidWith, methodLabel: methodLabel(paidWith, t), amounts, tenderedCents: toCents(tendered), merchant: merchant ?? {}, symbol,
          balanceAfter: split === "whole" ? null : remaining - amounts.base - amounts.tax,
        },
        {
          pay: (id, m, figures, owed) => api.processOrderPayment(id, m, figures, owed),
          drawerOpened: api.markOwedDrawerOpened,
          owedDone: api.markOwedReceiptsPrinted,
          receiptPrinters: async () => (merchant?.id ? selectReceiptPrinters(await api.getPrinters(merchant.id)) : []),
          printReceipt: printReceiptOrQueue,
          openCashDrawers: async () => (merchant?.id ? openCashDrawers(merchant.id) : []),
          resetTable: (tableId, owedId) => (owedId ? api.resetPaidTable(owedId) : api.resetTable(tableId)),
          invalidate,
          t,
          toast: toastStore.show,
          navigate,
        },
      );
      if (settled && !settled.paid) {
        setOrder(settled);
        setRounds(new Set());
        setItems(new Map());
      }
    } finally {
      setProcessing(false);
    }
  };

  const payAtTerminal = async () => {
    if (!order) return;
    if (!deviceId) return settle("terminal", "TERMINAL_PAY");
    setProcessing(true);
    try {
      // The terminal asks for the amount due shown here, discount and tip included.
      const { data, error } = await api.pushOrderToSquare(order.id, { discount: fromCents(amounts.discount), tip: fromCents(amounts.tip) });
      const answer = data as { success?: boolean; error?: string } | null;
      if (error || !answer?.success) throw new Error((typeof error === "string" ? error : answer?.error) || t("checkout.terminal_push_failed"));
      setOrder({ ...order, terminal_due: fromCents(amounts.due) });
      toastStore.show(t("checkout.terminal_push_info"), "info");
    } catch (failure) {
      toastStore.show((failure instanceof Error && failure.message) || t("checkout.terminal_pay_failed"), "error");
    } finally {
      setProcessing(false);
    }
  };

  const cancelTerminal = async () => {
    if (!order) return;
    setProcessing(true);
    try {
      const { data, error } = await api.cancelTerminalCheckout(order.id);
      const answer = data as { success?: boolean; error?: string } | null;
      if (error || !answer?.success) {
        toastStore.show((typeof error === "string" ? error : answer?.error) || t("checkout.terminal_pay_failed"), "error");
        return;
      }
      setOrder({ ...order, terminal_due: null });
      toastStore.show(t("checkout.terminal_cancelled"), "success");
    } finally {
      setProcessing(false);
    }
  };

  // The card went through on the terminal: its receipt, then back to the orders.
  const terminalPaid = async (paid: Order) => {
    const payments = (await api.getOrderPayments(paid.id)).data ?? [];
    const last = payments.at(-1);
    if (last && merchant?.id) {
      const receipt = paymentReceipt(paid, last, symbol);
      for (const printer of selectReceiptPrinters(await api.getPrinters(merchant.id))) {
        await printReceiptOrQueue(receipt.order, { ...receipt.layout, merchant, printer });
      }
    }
    invalidate("orders");
    invalidate("home-stats");
    toastStore.show(t("checkout.payment_successful").replace("{method}", methodLabel("TERMINAL_PAY", t)), "success");
    navigate("/orders");
  };
  useFollowOrder(order, setOrder, (paid) => void terminalPaid(paid));
  const terminalDue = order?.terminal_due == null ? null : toCents(order.terminal_due);

  return {
    t, merchant, order, loading, processing, symbol, tapToPay, deviceId, amounts, remaining, method, chooseMethod, applySplit, payInOne,
    tendered, setTendered, tipPercent, setTipPercent, split, setSplit, guests, setGuests, rounds, toggleRound, items, setItemQuantity,
    target, setTarget, discountType, chooseDiscountType, discount, typeDiscount, splitOpen, setSplitOpen, press,
    pay: () => settle("counter", method),
    payAtTerminal, cancelTerminal, terminalDue,
    // A split with nobody chosen settles nothing; a checkout waiting on the terminal holds the counter.
    canPay: !processing && !!order && terminalDue === null && toCents(tendered) >= amounts.due && (amounts.base > 0 || remaining === 0),
    cancel: () => navigate("/orders"),
  };
}

export type CheckoutState = ReturnType<typeof useCheckout>;
