import { modifierSummary } from "../../shared/menu/lines";
import type { Refusal } from "./backend";
import { useMemo } from "react";
import { cartTotals, shownCart } from "./cart";
import type { Texts } from "./i18n";
import type { MenuItem, SharedCart } from "./types";
import type { RoundState } from "./useTableSession";
import { primaryButton } from "./ui/buttons";
import { Sheet, Stepper } from "./ui/Sheet";

/**
 * The table's cart, shared by every phone at the table: each line says which phone added it, and any
 * phone may change it or send it. A refused round says why, in the reader's language, and leaves the
 * cart as it was. A round whose answer was lost is being checked: it offers no second send, which could
 * reach the kitchen twice.
 */
export function CartSheet({ cart, items, language, you, saving, round, t, money, onQuantity, onSend, onClose, describe }: {
  cart: SharedCart | null;
  /** The menu this phone shows, whose names and prices the cart's lines take. */
  items: readonly MenuItem[];
  language: string;
  /** This phone's number in the table's cart, once it has added a line. */
  you: number | null;
  /** A change of this phone's has not been answered yet: sending now would leave it out. */
  saving: boolean;
  round: RoundState;
  t: Texts;
  money: (value: unknown) => string;
  onQuantity: (lineId: string, quantity: number) => void;
  /** Sends the cart but `leaveOut`, the lines the menu no longer serves. */
  onSend: (leaveOut: string[]) => Promise<void>;
  onClose: () => void;
  /** A refusal in the reader's language. */
  describe: (refusal: Refusal) => string;
}) {
  const lines = useMemo(() => shownCart(cart, items, language), [cart, items, language]);
  const orderable = lines.filter((l) => l.available);
  const totals = cartTotals(orderable);
  const gone = lines.filter((l) => !l.available);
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
          <button type="button" className={primaryButton} disabled={busy || saving || orderable.length === 0} onClick={() => void onSend(gone.map((l) => l.key))}>
            {round.kind === "checking" ? t("checking_round") : round.kind === "sending" ? t("sending")
              : gone.length > 0 ? t("send_the_rest") : t("send_to_kitchen")}
          </button>
        </>
      }
    >
      {lines.length === 0 && <p className="py-6 text-center text-stone-500 dark:text-stone-400">{t("cart_empty")}</p>}
      <ul>
        {lines.map((line) => (
          <li key={line.key} data-line={line.name} data-unavailable={!line.available || undefined} className="flex items-center gap-3 border-b border-stone-100 py-2 dark:border-stone-800">
            <div className="min-w-0 flex-1">
              <p className={`font-medium ${line.available ? "" : "text-stone-500 line-through dark:text-stone-400"}`}>{line.name}</p>
              {!line.available && <p className="text-xs font-semibold text-red-700 dark:text-red-400">{t("sold_out")}</p>}
              {line.modifiers?.length ? <p className="text-xs text-stone-500 dark:text-stone-400">{modifierSummary(line.modifiers)}</p> : null}
              {line.note && <p className="text-xs italic text-stone-500 dark:text-stone-400">{line.note}</p>}
              <p className="flex items-baseline gap-2 text-sm">
                <span className="tabular-nums">{money(line.unit_price * line.quantity)}</span>
                <span data-testid="line-adder" className="rounded bg-stone-200 px-1.5 text-xs font-semibold dark:bg-stone-700">
                  {line.phone === you ? t("you") : t("phone_n", { n: line.phone })}
                </span>
              </p>
            </div>
            <Stepper value={line.quantity} onChange={(q) => onQuantity(line.key, q)} decreaseLabel={t("decrease")} increaseLabel={t("increase")} />
          </li>
        ))}
      </ul>
    </Sheet>
  );
}
