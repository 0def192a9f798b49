import { formatMoneyCompact, fromCents, taxLineLabel, toAmount } from "../../../shared/money";
import { cx, formatStoreTime } from "../../core";
import type { Order } from "../../data";
import { isLineCancelled } from "../model";
import { RoundStateBadge } from "../shared/RoundStateBadge";
import { persons, type Amounts } from "./amounts";

const money = (symbol: string, value: number) => symbol + formatMoneyCompact(value);
const NONE: ReadonlySet<string> = new Set();

function Row({ label, value, className }: { label: string; value: string; className?: string }) {
  return (
    <div className={cx("flex justify-between text-sm", className)}>
      <span>{label}</span>
      <span className="tabular-nums">{value}</span>
    </div>
  );
}

/** The order by round on the left, with the amounts of what is being paid beneath. */
export function RoundsColumn({ order, amounts, remaining, symbol, discountType, discountText, serverName, t, lang }: {
  order: Order; amounts: Amounts; remaining: number; symbol: string; discountType: string; discountText: string; serverName: string; t: (key: string) => string; lang: string;
}) {
  const paidSoFar = toAmount(order.amount_paid);
  return (
    <aside data-testid="checkout-rounds" className="flex w-80 shrink-0 flex-col border-r xl:w-[400px] border-slate-200 bg-white dark:border-slate-800 dark:bg-slate-900">
      <div className="flex items-start justify-between gap-3 border-b border-slate-200 p-5 dark:border-slate-800">
        <div>
          <h2 className="text-xl font-bold">{t("home.table")} #{order.table_number ?? ""}</h2>
          <p className="text-sm text-slate-500 dark:text-slate-400">{t("home.order_number")} #{order.order_number ?? ""}</p>
        </div>
        <div className="text-right">
          <p className="text-xs text-slate-500 dark:text-slate-400">{t("checkout.server")}</p>
          <p className="text-sm font-semibold">{serverName}</p>
        </div>
      </div>
      <div className="flex gap-2 px-5 pt-3">
        <span className="rounded-full bg-blue-100 px-2.5 py-0.5 text-xs font-semibold text-blue-700 dark:bg-blue-500/15 dark:text-blue-300">{t("checkout.dine_in")}</span>
        {order.paid ? (
          <span data-testid="checkout-status" className="rounded-full bg-emerald-100 px-2.5 py-0.5 text-xs font-semibold text-emerald-700 dark:bg-emerald-500/15 dark:text-emerald-300">{t("home.paid")}</span>
        ) : (
          <span data-testid="checkout-status" className="rounded-full bg-amber-100 px-2.5 py-0.5 text-xs font-semibold text-amber-800 dark:bg-amber-500/15 dark:text-amber-300">{t("checkout.pending_payment")}</span>
        )}
      </div>
      <div className="min-h-0 flex-1 space-y-4 overflow-y-auto p-5">
        {persons(order).map(({ round, lines }) => (
          <section key={round} data-round={round}>
            <header className="mb-2 flex justify-between text-xs font-bold tracking-wide text-slate-500 uppercase dark:text-slate-400">
              <span className="flex items-center gap-2">
                {t("tables.round").replace("{n}", String(round))}
                <RoundStateBadge lines={lines} />
              </span>
              <span>{lines[0]?.created_at ? formatStoreTime(lines[0].created_at, "time", lang) : ""}</span>
            </header>
            <ul className="space-y-2">
              {lines.map((line) => {
                const quantity = Number(line.quantity ?? 1) || 1;
                const unit = line.unit_price ?? toAmount(line.line_total) / quantity;
                const modifiers = (line.selected_modifiers ?? []).map((m: { name?: string }) => m?.name).filter(Boolean).join(", ");
                return (
                  <li key={line.id} data-line={line.id} data-line-cancelled={isLineCancelled(line, NONE) || undefined}
                    className={cx("rounded-xl border border-slate-200 p-3 dark:border-slate-700", isLineCancelled(line, NONE) && "text-slate-400 line-through opacity-60")}>
                    <div className="flex justify-between gap-2 font-semibold">
                      <span>{line.item_name}</span>
                      <span className="tabular-nums">{money(symbol, toAmount(line.line_total))}</span>
                    </div>
                    <p className="text-sm text-slate-500 dark:text-slate-400">{quantity}x {money(symbol, toAmount(unit))}</p>
                    {modifiers && <p className="text-xs text-slate-500 italic dark:text-slate-400">{modifiers}</p>}
                  </li>
                );
              })}
            </ul>
          </section>
        ))}
      </div>
      <div className="space-y-1.5 border-t border-slate-200 p-5 dark:border-slate-800">
        <Row label={t("tables.subtotal")} value={money(symbol, fromCents(amounts.base))} />
        {amounts.taxLines.map((line, i) => (
          <Row key={i} label={taxLineLabel(line)} value={money(symbol, line.amount)} className="text-slate-500 dark:text-slate-400" />
        ))}
        {amounts.discount > 0 && (
          <Row label={t("checkout.discount") + (discountType === "percent" ? ` (${discountText}%)` : "")} value={"-" + money(symbol, fromCents(amounts.discount))}
            className="text-emerald-600 dark:text-emerald-400" />
        )}
        {paidSoFar > 0 && (
          <div data-testid="checkout-progress" className="rounded-lg bg-slate-50 p-2 dark:bg-slate-800/60">
            <Row label={t("checkout.paid_so_far")} value={money(symbol, paidSoFar)} className="text-emerald-600 dark:text-emerald-400" />
            <Row label={t("checkout.remaining")} value={money(symbol, fromCents(remaining))} />
          </div>
        )}
        <div className="flex items-baseline justify-between border-t border-slate-200 pt-2 dark:border-slate-700">
          <span className="font-semibold">{t("tables.total_amount")}</span>
          <span data-testid="checkout-total" className="text-2xl font-bold tabular-nums">{money(symbol, fromCents(amounts.total))}</span>
        </div>
      </div>
    </aside>
  );
}
