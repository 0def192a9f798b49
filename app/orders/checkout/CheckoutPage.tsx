import { Check, Loader2, Smartphone, Split, SquareIcon, TabletSmartphone } from "lucide-react";
import { useParams } from "react-router";
import { cx, FullPageLoading, Switch, useHeader, useI18n } from "../../core";
import { fromCents } from "../model";
import { formatMoneyCompact, KEYPAD_KEYS, quickCashAmounts } from "./cashInput";
import { GRID_METHODS } from "./methods";
import { PaidPanel } from "./PaidPanel";
import { RoundsColumn } from "./RoundsColumn";
import { SplitDialog } from "./SplitDialog";
import { useCheckout, type CheckoutState } from "./useCheckout";

const TIPS = [0, 10, 15, 20];

const card = "rounded-2xl border border-slate-200 bg-white p-4 dark:border-slate-800 dark:bg-slate-900";

function MethodGrid({ state }: { state: CheckoutState }) {
  const { t, method, chooseMethod } = state;
  return (
    <div className="grid grid-cols-4 gap-3">
      {GRID_METHODS.map(({ code, icon: Icon, labelKey }) => {
        const chosen = method === code;
        return (
          <button key={code} type="button" data-method={code} aria-pressed={chosen} onClick={() => chooseMethod(code)}
            className={cx("relative flex flex-col items-center gap-2 rounded-2xl border bg-white p-4 font-semibold dark:bg-slate-900",
              chosen ? "border-blue-600 ring-2 ring-blue-600" : "border-slate-200 dark:border-slate-800")}>
            {chosen && <Check className="absolute top-2 right-2 size-4 text-blue-600" />}
            <Icon className="size-6" />
            <span className="text-sm">{labelKey ? t(labelKey) : "Other"}</span>
          </button>
        );
      })}
    </div>
  );
}

function DiscountCard({ state }: { state: CheckoutState }) {
  const { t, symbol, discountType, chooseDiscountType, discount, typeDiscount, target, setTarget, amounts } = state;
  const prefix = discountType === "percent" ? "%" : symbol;
  return (
    <div className={card}>
      <div className="flex items-center justify-between">
        <span className="font-bold">{t("checkout.discount")}</span>
        <div className="flex items-center gap-2 text-sm font-semibold">
          <span>%</span>
          <Switch checked={discountType === "fixed"} onCheckedChange={(fixed) => chooseDiscountType(fixed ? "fixed" : "percent")} ariaLabel={`% / ${symbol}`} />
          <span>{symbol}</span>
        </div>
      </div>
      <label className={cx("mt-3 flex items-center gap-2 rounded-xl border px-3 py-2", target === "discount" ? "border-emerald-500 ring-2 ring-emerald-500" : "border-slate-200 dark:border-slate-700")}>
        <span className="text-slate-500">{prefix}</span>
        <input data-testid="discount-input" inputMode="decimal" placeholder={t("checkout.placeholder_amount")} value={discount}
          onChange={(e) => typeDiscount(e.target.value)} onFocus={() => setTarget("discount")} onClick={() => setTarget("discount")}
          className="w-full bg-transparent text-right text-lg font-semibold outline-none" />
      </label>
      {amounts.discountCapped && <p data-testid="discount-capped" className="mt-1 text-xs text-amber-600 dark:text-amber-400">{t("checkout.discount_capped")}</p>}
    </div>
  );
}

function TipCard({ state }: { state: CheckoutState }) {
  const { t, tipPercent, setTipPercent, symbol, amounts } = state;
  return (
    <div className={card}>
      <p className="font-bold">{t("checkout.add_tip")}</p>
      <div className="mt-3 grid grid-cols-4 gap-2">
        {TIPS.map((tip) => (
          <button key={tip} type="button" data-tip={tip} aria-pressed={tipPercent === tip} onClick={() => setTipPercent(tip)}
            className={cx("rounded-xl border py-2 text-sm font-semibold", tipPercent === tip ? "border-blue-600 bg-blue-600 text-white" : "border-slate-200 dark:border-slate-700")}>
            {tip === 0 ? t("checkout.no_tip") : `${tip}%`}
          </button>
        ))}
      </div>
      <p className="mt-2 text-sm text-slate-500 dark:text-slate-400">
        {t("checkout.tip_amount")}: <span data-testid="tip-amount" className="font-semibold tabular-nums">{symbol + formatMoneyCompact(fromCents(amounts.tip))}</span>
      </p>
    </div>
  );
}

function TenderedCard({ state }: { state: CheckoutState }) {
  const { t, symbol, tendered, setTendered, target, setTarget, amounts } = state;
  const due = fromCents(amounts.due);
  const change = fromCents(Math.max(0, Math.round(Number(tendered || 0) * 100) - amounts.due));
  return (
    <div className={card}>
      <div className="flex items-center justify-between">
        <span className="font-bold">{t("checkout.amount_tendered")}</span>
        <span className="text-sm">
          {t("checkout.change_due")}: <span data-testid="change-due" className="font-bold text-emerald-600 tabular-nums dark:text-emerald-400">{symbol + formatMoneyCompact(change)}</span>
        </span>
      </div>
      <div role="button" tabIndex={0} onClick={() => setTarget("tendered")} onKeyDown={(e) => e.key === "Enter" && setTarget("tendered")}
        className={cx("mt-3 flex items-center gap-2 rounded-xl border px-3 py-2", target === "tendered" ? "border-blue-600 ring-2 ring-blue-600" : "border-slate-200 dark:border-slate-700")}>
        <span className="text-slate-500">{symbol}</span>
        <input data-testid="tendered-input" readOnly value={tendered} className="w-full cursor-pointer bg-transparent text-right text-2xl font-bold outline-none" />
      </div>
      <div className="mt-3 flex flex-wrap gap-2">
        <button type="button" onClick={() => { setTarget("tendered"); setTendered(formatMoneyCompact(due)); }}
          className="rounded-xl bg-blue-50 px-3 py-1.5 text-sm font-semibold text-blue-700 dark:bg-blue-500/15 dark:text-blue-300">{t("checkout.exact_amount")}</button>
        {quickCashAmounts(due).filter((amount) => amount !== due).map((amount) => (
          <button key={amount} type="button" data-quick-cash={amount} onClick={() => setTendered(String(amount))}
            className="rounded-xl border border-slate-200 px-3 py-1.5 text-sm font-semibold dark:border-slate-700">{symbol + amount}</button>
        ))}
      </div>
    </div>
  );
}

function Keypad({ state }: { state: CheckoutState }) {
  const { t, press } = state;
  const label = (key: string) => (key === "Clear" ? t("common.clear") : key === "Exact Amount" ? t("checkout.exact_amount") : key);
  return (
    <div data-testid="keypad" className="grid grid-cols-3 gap-2">
      {KEYPAD_KEYS.map((key) => (
        <button key={key} type="button" data-key={key} onClick={() => press(key)}
          className={cx("h-12 rounded-xl text-lg font-semibold", key === "Exact Amount" ? "bg-blue-600 text-sm text-white" : "border border-slate-200 bg-white dark:border-slate-700 dark:bg-slate-900")}>
          {label(key)}
        </button>
      ))}
    </div>
  );
}

/** A checkout waiting on the terminal holds the counter until the card goes through or staff cancel it. */
function TerminalWaiting({ state }: { state: CheckoutState }) {
  const { t, symbol, terminalDue, processing } = state;
  if (terminalDue === null) return null;
  return (
    <div data-testid="terminal-waiting" className="flex items-center justify-between gap-3 rounded-2xl border border-amber-300 bg-amber-50 p-4 dark:border-amber-500/40 dark:bg-amber-500/10">
      <span className="flex items-center gap-2 font-semibold text-amber-900 dark:text-amber-200">
        <Loader2 className="size-5 animate-spin" />
        {t("checkout.terminal_waiting").replace("{total}", symbol + formatMoneyCompact(fromCents(terminalDue)))}
      </span>
      <button type="button" data-testid="cancel-terminal" disabled={processing} onClick={() => void state.cancelTerminal()}
        className="rounded-xl border border-amber-400 px-3 py-2 text-sm font-semibold text-amber-900 disabled:opacity-50 dark:text-amber-200">
        {t("checkout.cancel_terminal")}
      </button>
    </div>
  );
}

function Actions({ state }: { state: CheckoutState }) {
  const { t, method, deviceId, processing, tapToPay, symbol, amounts, canPay, split, terminalDue } = state;
  return (
    <div className="space-y-2">
      <TerminalWaiting state={state} />
      {method === "CREDIT_CARD" && (
        <>
          {/* The terminal is asked for the whole of what remains, so it waits while the bill is split. */}
          <button type="button" data-testid="terminal-pay" disabled={processing || terminalDue !== null || (!!deviceId && split !== "whole")} onClick={() => void state.payAtTerminal()}
            className="flex h-12 w-full items-center justify-center gap-2 rounded-xl border border-slate-300 font-semibold disabled:opacity-50 dark:border-slate-700">
            {deviceId ? <SquareIcon className="size-5" /> : <TabletSmartphone className="size-5" />}
            {deviceId ? t("checkout.square_terminal_pay") : t("checkout.terminal_pay")}
          </button>
          {tapToPay && (
            <button type="button" disabled className="flex h-12 w-full items-center justify-center gap-2 rounded-xl border border-slate-300 font-semibold opacity-50 dark:border-slate-700">
              <Smartphone className="size-5" />
              {t("checkout.tap_to_pay")}
            </button>
          )}
        </>
      )}
      <button type="button" data-testid="pay-button" disabled={!canPay} onClick={() => void state.pay()}
        className="flex h-14 w-full items-center justify-center gap-2 rounded-xl bg-emerald-600 text-lg font-bold text-white hover:bg-emerald-700 disabled:opacity-50">
        {processing ? (
          <>
            <Loader2 className="size-5 animate-spin" />
            {t("common.processing")}
          </>
        ) : (
          `${t("orders.action_complete_pay")} ${symbol}${formatMoneyCompact(fromCents(amounts.due))}`
        )}
      </button>
      <button type="button" onClick={state.cancel} className="h-11 w-full rounded-xl font-semibold text-red-600 dark:text-red-400">{t("common.cancel")}</button>
    </div>
  );
}

/** Settling one order at the counter: method, split, discount, tip and the cash handed over. */
export default function CheckoutPage() {
  const { orderId } = useParams();
  const { lang } = useI18n();
  const state = useCheckout(orderId);
  const { t, order, loading, amounts, symbol, discountType, discount, merchant } = state;
  useHeader({ title: t("checkout.title"), showBack: true, backUrl: "/orders" });
  if (loading && !order) return <FullPageLoading />;
  if (!order) return null;
  return (
    <div data-testid="checkout-page" className="flex h-full min-h-0 bg-slate-50 dark:bg-slate-950">
      <RoundsColumn order={order} amounts={amounts} remaining={state.remaining} symbol={symbol} discountType={discountType} discountText={discount}
        serverName={merchant?.business_name || t("home.waiter")} t={t} lang={lang} />
      <main className="flex min-h-0 min-w-0 flex-1 flex-col">
        {order.paid ? (
          <div className="min-h-0 flex-1 overflow-y-auto p-6">
            <div className="mx-auto max-w-3xl">
              <PaidPanel state={state} />
            </div>
          </div>
        ) : (
          <>
            <div className="min-h-0 flex-1 overflow-y-auto p-6">
              <div className="mx-auto max-w-3xl space-y-4">
                <div className="flex items-center justify-between">
                  <h1 className="text-xl font-bold">{t("checkout.select_payment_method")}</h1>
                  <button type="button" data-testid="split-bill" aria-pressed={state.split !== "whole"} onClick={() => state.setSplitOpen(true)}
                    className={cx("flex items-center gap-2 rounded-xl border px-3 py-2 text-sm font-semibold",
                      state.split === "whole" ? "border-slate-300 dark:border-slate-700" : "border-orange-400 ring-2 ring-orange-400")}>
                    <Split className="size-4" />
                    {t("checkout.split_bill")}
                  </button>
                </div>
                <MethodGrid state={state} />
                <div className="grid grid-cols-2 gap-4">
                  <DiscountCard state={state} />
                  <TipCard state={state} />
                </div>
                <div className="grid grid-cols-2 gap-4">
                  <TenderedCard state={state} />
                  <Keypad state={state} />
                </div>
              </div>
            </div>
            {/* Pinned below the form, so paying never needs a scroll on a small counter screen. */}
            <div data-testid="checkout-actions" className="border-t border-slate-200 bg-slate-50 px-6 py-3 dark:border-slate-800 dark:bg-slate-950">
              <div className="mx-auto max-w-3xl">
                <Actions state={state} />
              </div>
            </div>
          </>
        )}
      </main>
      {!order.paid && <SplitDialog state={state} />}
    </div>
  );
}
