import { CheckCircle2, Printer } from "lucide-react";
import { useEffect, useState } from "react";
import { formatMoneyCompact, toAmount } from "../../../shared/money";
import { dateFormat, toastStore, useI18n } from "../../core";
import { api, type PaymentRecord } from "../../data";
import { reprintReceipt } from "../../printing";
import { methodLabel, type PaymentMethod } from "./methods";
import { paymentReceipt } from "./paymentReceipt";
import type { CheckoutState } from "./useCheckout";

type Overpayment = { id: string; amount: number | string; reason: string };

/** The order's payments and the card payments to refund, read when the page opens. */
function useOrderPayments(orderId: string) {
  const [payments, setPayments] = useState<PaymentRecord[] | null>(null);
  const [refunds, setRefunds] = useState<Overpayment[]>([]);
  useEffect(() => {
    let live = true;
    void Promise.all([api.getOrderPayments(orderId), api.getOverpayments(orderId)]).then(([paid, over]) => {
      if (!live) return;
      const error = paid.error ?? over.error;
      if (error) toastStore.show(error, "error");
      setPayments(paid.data ?? []);
      setRefunds(over.data ?? []);
    });
    return () => {
      live = false;
    };
  }, [orderId]);
  return { payments, refunds };
}

/** A paid order: what was paid, how, and its receipts again; nothing here takes money. */
export function PaidPanel({ state }: { state: CheckoutState }) {
  const { t, order, symbol, merchant } = state;
  const { lang } = useI18n();
  const { payments, refunds } = useOrderPayments(order!.id);
  const [printing, setPrinting] = useState(false);
  const reprint = async (payment: PaymentRecord) => {
    if (!merchant?.id) return;
    setPrinting(true);
    try {
      const receipt = paymentReceipt(order!, payment, symbol);
      const result = await reprintReceipt(receipt.order, merchant.id, { ...receipt.layout, merchant });
      if (result.failures.length === 0) toastStore.show(t("reprint.sent"), "success");
      else toastStore.show(t("reprint.failed").replace("{error}", result.failures.join("; ")), "error");
    } finally {
      setPrinting(false);
    }
  };
  return (
    <section data-testid="checkout-paid" className="space-y-4">
      <div className="flex items-center gap-3 rounded-2xl border border-emerald-200 bg-emerald-50 p-4 dark:border-emerald-500/30 dark:bg-emerald-500/10">
        <CheckCircle2 className="size-7 text-emerald-600 dark:text-emerald-400" />
        <h1 className="text-xl font-bold text-emerald-800 dark:text-emerald-200">{t("checkout.order_paid")}</h1>
      </div>
      {refunds.map((refund) => (
        <p key={refund.id} data-testid="overpayment" role="alert"
          className="rounded-2xl border border-red-300 bg-red-50 p-4 font-semibold text-red-800 dark:border-red-500/40 dark:bg-red-500/10 dark:text-red-200">
          {t("checkout.overpaid").replace("{total}", symbol + formatMoneyCompact(toAmount(refund.amount)))}
        </p>
      ))}
      <ul className="space-y-2">
        {(payments ?? []).map((payment) => (
          <li key={payment.id} data-payment={payment.method}
            className="flex items-center justify-between gap-3 rounded-2xl border border-slate-200 bg-white p-4 dark:border-slate-800 dark:bg-slate-900">
            <div>
              <p className="font-semibold">{methodLabel(payment.method as PaymentMethod, t)}</p>
              <p className="text-sm text-slate-500 dark:text-slate-400">
                {payment.paid_at ? dateFormat(lang, { dateStyle: "short", timeStyle: "short", hour12: false }).format(new Date(payment.paid_at)) : ""}
                {toAmount(payment.tip) > 0 ? ` · ${t("checkout.tip_amount")}: ${symbol}${formatMoneyCompact(toAmount(payment.tip))}` : ""}
              </p>
            </div>
            <div className="flex items-center gap-3">
              <span data-testid="paid-amount" className="text-lg font-bold tabular-nums">{symbol + formatMoneyCompact(toAmount(payment.amount) + toAmount(payment.tip))}</span>
              <button type="button" data-testid="reprint-receipt" disabled={printing} onClick={() => void reprint(payment)}
                className="flex items-center gap-2 rounded-xl border border-slate-300 px-3 py-2 text-sm font-semibold disabled:opacity-50 dark:border-slate-700">
                <Printer className="size-4" />
                {t("reprint.receipt")}
              </button>
            </div>
          </li>
        ))}
      </ul>
      <button type="button" onClick={state.cancel} className="h-11 w-full rounded-xl border border-slate-300 font-semibold dark:border-slate-700">{t("common.back")}</button>
    </section>
  );
}
