import { modifierSummary, type CartLine } from "../../shared/menu/lines";
import type { Refusal } from "./backend";
import { cartTotals } from "./cart";
import type { Texts } from "./i18n";
import type { RoundState } from "./useTableSession";
import { primaryButton, Sheet, Stepper } from "./ui/Sheet";

/**
 * The cart; a refused round says why, in the reader's language, and leaves the cart as it was. A round whose
 * answer was lost is being checked: it offers no second send, which could reach the kitchen twice.
 */
export function CartSheet({ lines, unavailable, round, t, money, onQuantity, onSend, onClose, describe }: {
  lines: CartLine[];
  /** Lines the menu no longer serves: shown, and left out of the round. */
  unavailable: ReadonlySet<string>;
  round: RoundState;
  t: Texts;
  money: (value: unknown) => string;
  onQuantity: (key: string, quantity: number) => void;
  onSend: () => Promise<void>;
  onClose: () => void;
  /** A refusal in the reader's language. */
  describe: (refusal: Refusal) => string;
}) {
  const orderable = lines.filter((l) => !unavailable.has(l.key));
  const totals = cartTotals(orderable);
  const gone = lines.filter((l) => unavailable.has(l.key));
  const busy = round.kind === "sending" || round.kind === "checking";

  return (
    <Sheet
      title={t("cart")}
      closeLabel={t("close")}
      onClose={onClose}
      footer={
        <>
          {round.kind === "refused" && <p role="alert" className="mb-2 text-sm text-red-600 dark:text-red-400">{t("refused", { message: describe(round.refusal) })}</p>}
          {gone.length > 0 && (
            <p role="alert" data-testid="cart-unavailable" className="mb-2 text-sm text-red-600 dark:text-red-400">
              {t("no_longer_available", { names: gone.map((l) => l.name).join(", ") })}
            </p>
          )}
          {round.kind === "checking" && <p role="status" className="mb-2 text-sm text-orange-700 dark:text-orange-400">{t("checking_round_detail")}</p>}
          <div className="mb-1 flex justify-between text-base font-semibold">
            <span>{t("subtotal")}</span>
            <span className="tabular-nums" data-testid="cart-subtotal">{money(totals.subtotal)}</span>
          </div>
          <p className="mb-2 text-xs text-stone-500 dark:text-stone-400">{t("taxes_later")}</p>
          <button type="button" className={primaryButton} disabled={busy || orderable.length === 0} onClick={() => void onSend()}>
            {round.kind === "checking" ? t("checking_round") : round.kind === "sending" ? t("sending")
              : gone.length > 0 ? t("send_the_rest") : t("send_to_kitchen")}
          </button>
        </>
      }
    >
      {lines.length === 0 && <p className="py-6 text-center text-stone-500 dark:text-stone-400">{t("cart_empty")}</p>}
      <ul>
        {lines.map((line) => (
          <li key={line.key} data-unavailable={unavailable.has(line.key) || undefined} className="flex items-center gap-3 border-b border-stone-100 py-2 dark:border-stone-800">
            <div className="min-w-0 flex-1">
              <p className={`font-medium ${unavailable.has(line.key) ? "text-stone-500 line-through dark:text-stone-400" : ""}`}>{line.name}</p>
              {unavailable.has(line.key) && <p className="text-xs font-semibold text-red-700 dark:text-red-400">{t("sold_out")}</p>}
              {line.modifiers?.length ? <p className="text-xs text-stone-500 dark:text-stone-400">{modifierSummary(line.modifiers)}</p> : null}
              {line.note && <p className="text-xs italic text-stone-500 dark:text-stone-400">{line.note}</p>}
              <p className="text-sm tabular-nums">{money(line.unit_price * line.quantity)}</p>
            </div>
            <Stepper value={line.quantity} onChange={(q) => onQuantity(line.key, q)} decreaseLabel={t("decrease")} increaseLabel={t("increase")} />
          </li>
        ))}
      </ul>
    </Sheet>
  );
}
