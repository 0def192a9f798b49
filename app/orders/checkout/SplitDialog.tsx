import { ListChecks, Minus, Plus, Split, Users } from "lucide-react";
import { Button, Checkbox, cx, Dialog, DialogBody, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "../../core";
import { computeAmounts, persons, unpaidLines, type SplitMode } from "./amounts";
import { formatMoneyCompact } from "./cashInput";
import type { CheckoutState } from "./useCheckout";
import { fromCents, isLineCancelled, toAmount } from "../model";

const NONE: ReadonlySet<string> = new Set();

function Panel({ active, ring, onClick, icon, title, text, children }: {
  active: boolean; ring: string; onClick: () => void; icon: React.ReactNode; title: string; text: string; children?: React.ReactNode;
}) {
  return (
    <div className={cx("rounded-2xl border p-4 transition-shadow dark:border-slate-700", active ? ring : "border-slate-200")}>
      <button type="button" onClick={onClick} className="flex w-full items-center gap-3 text-left">
        <span className="grid size-10 place-items-center rounded-xl bg-slate-100 dark:bg-slate-800">{icon}</span>
        <span>
          <span className="block font-bold">{title}</span>
          <span className="block text-sm text-slate-500 dark:text-slate-400">{text}</span>
        </span>
      </button>
      {active && children}
    </div>
  );
}

/** Each line still unpaid with how many of it this guest pays, from none to all that is left. */
function ItemPicker({ state }: { state: CheckoutState }) {
  const { t, order, symbol, items, setItemQuantity } = state;
  const stepper = "grid size-8 place-items-center rounded-lg border border-slate-200 disabled:opacity-40 dark:border-slate-700";
  return (
    <ul className="mt-3 space-y-2">
      {unpaidLines(order!).map((line) => {
        const left = Math.max(1, Number(line.quantity) || 1);
        const chosen = items.get(line.id) ?? 0;
        return (
          <li key={line.id} data-item-line={line.id} className="flex items-center gap-3 rounded-xl border border-slate-200 p-3 dark:border-slate-700">
            <span className="flex-1">
              <span className="block font-semibold">{line.item_name}</span>
              <span className="text-sm text-slate-500 dark:text-slate-400">{left}x {symbol + formatMoneyCompact(toAmount(line.line_total))}</span>
            </span>
            <button type="button" aria-label={t("common.decrease")} disabled={chosen <= 0} onClick={() => setItemQuantity(line.id, chosen - 1)} className={stepper}>
              <Minus className="size-4" />
            </button>
            <span data-item-chosen className="min-w-6 text-center font-bold tabular-nums">{chosen}</span>
            <button type="button" aria-label={t("common.increase")} disabled={chosen >= left} onClick={() => setItemQuantity(line.id, chosen + 1)} className={stepper}>
              <Plus className="size-4" />
            </button>
          </li>
        );
      })}
    </ul>
  );
}

/** Equal parts between guests, the rounds (persons) paid now, or the dishes one guest pays. */
export function SplitDialog({ state }: { state: CheckoutState }) {
  const { t, order, symbol, split, setSplit, guests, setGuests, rounds, toggleRound, splitOpen, setSplitOpen } = state;
  if (!order) return null;
  const money = (cents: number) => symbol + formatMoneyCompact(fromCents(cents));
  const choose = (mode: SplitMode) => setSplit(mode);
  // What each guest is asked for: their equal part with its tax, as the pay button will ask.
  const each = computeAmounts({ order, taxes: state.merchant?.taxes, split: "equal", guests, rounds, discountType: "fixed", discount: "", tipPercent: 0 }).total;
  return (
    <Dialog open={splitOpen} onOpenChange={setSplitOpen}>
      <DialogContent onClose={() => setSplitOpen(false)} className="max-w-lg">
        <DialogHeader>
          <DialogTitle>{t("checkout.split_bill")}</DialogTitle>
        </DialogHeader>
        <DialogBody className="space-y-3">
          <Panel active={split === "equal"} ring="border-orange-400 ring-2 ring-orange-400" onClick={() => choose("equal")}
            icon={<Users className="size-5 text-orange-500" />} title={t("checkout.split_equally")} text={t("checkout.divide_by_guests")}>
            <div className="mt-4 flex items-center justify-between">
              <div className="flex items-center gap-3">
                <button type="button" aria-label={t("common.decrease")} onClick={() => setGuests(Math.max(2, guests - 1))}
                  className="grid size-9 place-items-center rounded-xl border border-slate-200 dark:border-slate-700"><Minus className="size-4" /></button>
                <span data-testid="split-guests" className="min-w-8 text-center text-xl font-bold tabular-nums">{guests}</span>
                <button type="button" aria-label={t("common.increase")} onClick={() => setGuests(guests + 1)}
                  className="grid size-9 place-items-center rounded-xl border border-slate-200 dark:border-slate-700"><Plus className="size-4" /></button>
              </div>
              <div className="text-right">
                <p className="text-xs text-slate-500 dark:text-slate-400">{t("checkout.each_person_pays")}</p>
                <p data-testid="split-each" className="text-lg font-bold tabular-nums">{money(each)}</p>
              </div>
            </div>
          </Panel>
          <Panel active={split === "person"} ring="border-emerald-500 ring-2 ring-emerald-500" onClick={() => choose("person")}
            icon={<Split className="size-5 text-emerald-600" />} title={t("checkout.split_by_person")} text={t("checkout.select_person_orders")}>
            <ul className="mt-3 space-y-2">
              {persons(order).map(({ round, lines, sum, paid }) => (
                <li key={round} data-person={round} data-paid={paid || undefined}>
                  <div role="button" tabIndex={paid ? -1 : 0} aria-disabled={paid} onClick={() => !paid && toggleRound(round)}
                    onKeyDown={(e) => e.key === "Enter" && !paid && toggleRound(round)}
                    className={cx("rounded-xl border border-slate-200 p-3 dark:border-slate-700", paid ? "cursor-default bg-slate-50 opacity-70 dark:bg-slate-800/50" : "cursor-pointer")}>
                    <div className="flex items-center gap-3">
                      {/* The box only shows the choice: its click reaches the row, which toggles it once. */}
                      <Checkbox checked={paid || rounds.has(round)} disabled={paid} ariaLabel={t("checkout.person_n").replace("{n}", String(round))} />
                      <span className="flex-1 font-semibold">{t("checkout.person_n").replace("{n}", String(round))}</span>
                      {paid ? (
                        <span data-testid="person-paid" className="rounded-full bg-emerald-100 px-2 py-0.5 text-xs font-bold text-emerald-700 dark:bg-emerald-500/15 dark:text-emerald-300">{t("checkout.paid_so_far")}</span>
                      ) : (
                        <span className="font-semibold tabular-nums">{money(sum)}</span>
                      )}
                    </div>
                    {lines.map((line) => (
                      <div key={line.id} className={cx("mt-1 flex justify-between pl-8 text-sm text-slate-500 dark:text-slate-400", isLineCancelled(line, NONE) && "line-through opacity-60")}>
                        <span>{line.quantity ?? 1}x {line.item_name}</span>
                        <span className="tabular-nums">{symbol + formatMoneyCompact(toAmount(line.line_total))}</span>
                      </div>
                    ))}
                  </div>
                </li>
              ))}
            </ul>
          </Panel>
          <Panel active={split === "items"} ring="border-sky-500 ring-2 ring-sky-500" onClick={() => choose("items")}
            icon={<ListChecks className="size-5 text-sky-600" />} title={t("checkout.split_by_items")} text={t("checkout.select_items")}>
            <ItemPicker state={state} />
          </Panel>
        </DialogBody>
        <DialogFooter>
          <Button variant="ghost" onClick={() => setSplitOpen(false)}>{t("common.cancel")}</Button>
          {split !== "whole" && <Button variant="ghost" data-testid="split-none" onClick={state.payInOne}>{t("checkout.split_none")}</Button>}
          <Button data-testid="split-apply" onClick={state.applySplit}>{t("checkout.split_bill")}</Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
