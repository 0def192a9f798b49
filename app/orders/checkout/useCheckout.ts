import { useEffect, useMemo, useState } from "react";
import { useNavigate } from "react-router";
import { useCurrencySymbol, toastStore, useI18n } from "../../core";
import { api, invalidate, useMerchant, type Order } from "../../data";
import { openCashDrawers, printReceiptOrQueue, selectReceiptPrinters } from "../../printing";
import { fromCents, toCents } from "../model";
import { computeAmounts, type DiscountType, type SplitMode } from "./amounts";
import { formatMoneyCompact, pressKey, sanitizeAmountInput, type KeypadKey } from "./cashInput";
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
  const [target, setTarget] = useState<KeypadTarget>("tendered");
  const [discountType, setDiscountType] = useState<DiscountType>("percent");
  const [discount, setDiscount] = useState("");
  const [splitOpen, setSplitOpen] = useState(false);

  const amounts = useMemo(
    () => computeAmounts({ order: order ?? { order_items: [] }, taxes: merchant?.taxes, split, guests, rounds, discountType, discount, tipPercent }),
    [order, merchant?.taxes, split, guests, rounds, discountType, discount, tipPercent],
  );
  // What the order still asks for, tax included, before this payment's discount and tip.
  const remaining = useMemo(
    () => computeAmounts({ order: order ?? { order_items: [] }, taxes: merchant?.taxes, split: "whole", guests, rounds, discountType: "fixed", discount: "", tipPercent: 0 }).total,
    [order, merchant?.taxes, guests, rounds],
  );
  const dueText = formatMoneyCompact(fromCents(amounts.due));
  useEffect(() => setTendered(dueText), [dueText, order?.id]);

  const chooseMethod = (next: PaymentMethod) => {
    setMethod(next);
    setSplit("whole");
  };
  const chooseSplitBill = () => {
    setMethod("SPLIT_BILL");
    setSplitOpen(false);
  };
  const chooseDiscountType = (type: DiscountType) => {
    setDiscountType(type);
    setTarget("discount");
  };
  const typeDiscount = (text: string) => setDiscount(sanitizeAmountInput(text));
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
        { path, order, method: paidWith, methodLabel: methodLabel(paidWith, t), amounts, tenderedCents: toCents(tendered), merchant: merchant ?? {}, symbol },
        {
          pay: (id, m, figures) => api.processOrderPayment(id, m, figures),
          receiptPrinters: async () => (merchant?.id ? selectReceiptPrinters(await api.getPrinters(merchant.id)) : []),
          printReceipt: printReceiptOrQueue,
          openCashDrawers: async () => (merchant?.id ? openCashDrawers(merchant.id) : []),
          resetTable: (tableId) => api.resetTable(tableId),
          invalidate,
          t,
          toast: toastStore.show,
          navigate,
        },
      );
      if (settled && !settled.paid) {
        setOrder(settled);
        setRounds(new Set());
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
      const { data, error } = await api.pushOrderToSquare(order.id);
      const answer = data as { success?: boolean; error?: string } | null;
      if (error || !answer?.success) throw new Error((typeof error === "string" ? error : answer?.error) || t("checkout.terminal_push_failed"));
      toastStore.show(t("checkout.terminal_push_info"), "info");
    } catch (failure) {
      toastStore.show((failure instanceof Error && failure.message) || t("checkout.terminal_pay_failed"), "error");
    } finally {
      setProcessing(false);
    }
  };

  return {
    t, merchant, order, loading, processing, symbol, tapToPay, deviceId, amounts, remaining, method, chooseMethod, chooseSplitBill,
    tendered, setTendered, tipPercent, setTipPercent, split, setSplit, guests, setGuests, rounds, toggleRound,
    target, setTarget, discountType, chooseDiscountType, discount, typeDiscount, splitOpen, setSplitOpen, press,
    pay: () => settle("counter", method),
    payAtTerminal,
    // A split with nobody chosen settles nothing: there is nothing to pay yet.
    canPay: !processing && !!order && toCents(tendered) >= amounts.due && (amounts.base > 0 || remaining === 0),
    cancel: () => navigate("/orders"),
  };
}

export type CheckoutState = ReturnType<typeof useCheckout>;
