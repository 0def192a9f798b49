import type { Texts, TextKey } from "./i18n";
import { roundStage, STAGES, type RoundStage } from "./progress";
import type { DinerOrder } from "./types";

/** One round's way from the kitchen's door to the table: a labelled five-step bar. */
function RoundProgress({ stage, t }: { stage: RoundStage; t: Texts }) {
  const reached = STAGES.indexOf(stage as (typeof STAGES)[number]);
  return (
    <div className="mb-1" data-round-stage={stage}>
      <p className={`text-xs font-semibold ${stage === "cancelled" ? "text-red-700 dark:text-red-400" : "text-orange-700 dark:text-orange-400"}`}>
        {t(`stage_${stage}` as TextKey)}
      </p>
      {stage !== "cancelled" && (
        <ol className="mt-1 flex gap-1" aria-hidden="true">
          {STAGES.map((step, i) => (
            <li key={step} className={`h-1.5 flex-1 rounded-full ${i <= reached ? "bg-orange-600" : "bg-stone-200 dark:bg-stone-700"}`} />
          ))}
        </ol>
      )}
    </div>
  );
}

/**
 * The session's order, kept current by the gateway: where it stands, and its rounds. A cancelled order
 * and cancelled lines stay, struck through, so the table knows not to wait for them.
 */
export function OrderPanel({ order, t, money, names }: {
  order: DinerOrder;
  t: Texts;
  money: (value: unknown) => string;
  /** The menu's names in the reader's language, by item id. */
  names: ReadonlyMap<string, string>;
}) {
  const rounds = [...new Set(order.lines.map((l) => l.submission_round))].sort((a, b) => a - b);
  const cancelled = order.status === "CANCELLED";
  return (
    <section aria-labelledby="order-title" className="mx-3 my-4 rounded-2xl bg-white p-4 shadow-sm dark:bg-stone-900">
      <div className="flex flex-wrap items-baseline justify-between gap-x-2">
        <h2 id="order-title" className="text-lg font-semibold">{t("your_order")}</h2>
        <span className="min-w-0 break-all text-sm text-stone-500 dark:text-stone-400">{t("order_number", { number: order.order_number })}</span>
      </div>
      <p data-testid="order-status" data-status={order.status}
         className={`mt-1 text-base font-semibold ${cancelled ? "text-red-700 dark:text-red-400" : "text-orange-700 dark:text-orange-400"}`}>
        {t(`status_${order.status}` as TextKey)}
      </p>
      {cancelled && (
        <div role="status" data-testid="order-cancelled" className="my-3 rounded-xl bg-red-50 p-3 text-sm text-red-800 dark:bg-red-950 dark:text-red-200">
          <p className="font-semibold">{t("order_cancelled")}</p>
          {order.cancel_reason && <p className="mt-1">{t("store_message", { message: order.cancel_reason })}</p>}
        </div>
      )}
      {rounds.map((round) => (
        <div key={round} className="mt-3 mb-2" data-round-number={round}>
          {rounds.length > 1 && <h3 className="text-xs font-semibold uppercase text-stone-500 dark:text-stone-400">{t("round", { n: round })}</h3>}
          {!cancelled && <RoundProgress stage={roundStage(order, round)} t={t} />}
          <ul>
            {order.lines.filter((l) => l.submission_round === round).map((line, i) => {
              const struck = cancelled || line.preparation_status === "CANCELLED";
              return (
                <li key={i} data-line-cancelled={struck || undefined} className={`flex justify-between gap-2 py-0.5 text-sm ${struck ? "text-stone-500 dark:text-stone-400" : ""}`}>
                  <span>
                    <span className={struck ? "line-through" : ""}>{line.quantity} × {(line.item_id && names.get(line.item_id)) || line.item_name}</span>
                    {line.preparation_status === "CANCELLED" && !cancelled && <span className="ml-2 text-xs font-semibold text-red-700 dark:text-red-400">{t("line_cancelled")}</span>}
                  </span>
                  <span className={`tabular-nums ${struck ? "line-through" : ""}`}>{money(line.line_total)}</span>
                </li>
              );
            })}
          </ul>
        </div>
      ))}
      <dl className={`mt-2 border-t border-stone-200 pt-2 text-sm dark:border-stone-700 ${cancelled ? "line-through text-stone-500 dark:text-stone-400" : ""}`}>
        <div className="flex justify-between"><dt>{t("tax")}</dt><dd className="tabular-nums">{money(order.tax_amount)}</dd></div>
        <div className="flex justify-between font-semibold"><dt>{t("total")}</dt><dd className="tabular-nums">{money(order.total_amount)}</dd></div>
      </dl>
    </section>
  );
}
