import { useState } from "react";
import { CheckCircle2, Circle } from "lucide-react";
import { Button, cx, Dialog, DialogBody, DialogContent, DialogFooter, DialogHeader, DialogTitle, useI18n } from "../../core";
import type { ItemDetail } from "../../data";
import { detailGroups } from "../order/itemDetails";
import { buildModifiers, type CartModifier } from "../../../shared/menu/lines";
import { brokenRule, clickOption, defaultChoice, leastOptions, mostOptions, selectionKind, sortedOptions, type ModifierGroupDetail } from "../../../shared/menu/modifierRules";
import { formatMoney, toAmount } from "../../../shared/money";

const initialChoices = (groups: readonly ModifierGroupDetail[]) => Object.fromEntries(groups.map((g) => [g.id, defaultChoice(g)]));

/** The choices still open in the groups as they are now; a group linked meanwhile starts at its defaults. */
function currentChoices(groups: readonly ModifierGroupDetail[], choices: Readonly<Record<string, readonly string[]>>) {
  return Object.fromEntries(groups.map((g) => {
    const known = new Set((g.modifier_options ?? []).map((o) => o.id));
    return [g.id, g.id in choices ? (choices[g.id] ?? []).filter((id) => known.has(id)) : defaultChoice(g)];
  }));
}

function GroupHint({ group }: { group: ModifierGroupDetail }) {
  const { t } = useI18n();
  const most = mostOptions(group);
  const text = selectionKind(group) === "SINGLE" ? t("menu.choose_n").replace("{n}", "1")
    : most !== null ? t("menu.up_to_n").replace("{n}", String(most)) : t("menu.multiple");
  return <span className="text-xs font-medium text-slate-500 dark:text-slate-400">{text}</span>;
}

/** The item's groups with their rules; "Add to cart" checks them as the backend will. */
function CustomizeBody({ item, gone, symbol, onClose, onAdd }: {
  item: ItemDetail; gone: boolean; symbol: string; onClose: () => void; onAdd: (item: ItemDetail, modifiers: CartModifier[]) => void;
}) {
  const { t } = useI18n();
  const groups = detailGroups(item);
  const [picked, setChoices] = useState<Record<string, string[]>>(() => initialChoices(groups));
  const choices = currentChoices(groups, picked);
  const [problem, setProblem] = useState<string | null>(null);
  const add = () => {
    const broken = brokenRule(groups, choices);
    setProblem(broken && t(broken.rule === "least" ? "menu.validation_min" : "menu.validation_max")
      .replace("{n}", String(broken.limit)).replace("{name}", broken.group.name ?? ""));
    if (!broken) onAdd(item, buildModifiers(groups, choices));
  };
  const shownProblem = gone ? t("menu.item_no_longer_available") : problem;
  return (
    <DialogContent onClose={onClose} className="flex max-h-[90vh] max-w-lg flex-col">
      <DialogHeader>
        <DialogTitle>{t("menu.customize")}</DialogTitle>
      </DialogHeader>
      <DialogBody data-testid="customize-dialog" className="min-h-0 flex-1 space-y-4 overflow-y-auto">
        <div>
          <div className="flex items-start justify-between gap-3">
            <p className="text-lg font-bold">{item.default_name}</p>
            <p className="font-bold text-blue-600 tabular-nums dark:text-blue-400">{formatMoney(item.base_price, symbol)}</p>
          </div>
          {item.default_description && <p className="line-clamp-2 text-sm text-slate-500 dark:text-slate-400">{item.default_description}</p>}
        </div>
        {shownProblem && (
          <p role="alert" data-testid="customize-problem" className="rounded-xl bg-red-50 px-3 py-2 text-sm font-medium text-red-700 dark:bg-red-500/10 dark:text-red-300">
            {shownProblem}
          </p>
        )}
        {groups.map((group) => (
          <section key={group.id} data-group-id={group.id} className="space-y-2">
            <div className="flex items-baseline justify-between gap-2">
              <h3 className="font-semibold">
                {group.name}
                {leastOptions(group) > 0 && <span className="ml-0.5 text-red-500">*</span>}
              </h3>
              <GroupHint group={group} />
            </div>
            {group.description && <p className="text-xs text-slate-500 dark:text-slate-400">{group.description}</p>}
            <div className="space-y-1.5">
              {sortedOptions(group).map((option) => {
                const chosen = (choices[group.id] ?? []).includes(option.id);
                const adjustment = toAmount(option.price_adjustment);
                return (
                  <button
                    key={option.id}
                    type="button"
                    data-option-id={option.id}
                    aria-pressed={chosen}
                    onClick={() => setChoices({ ...choices, [group.id]: clickOption(group, choices[group.id] ?? [], option.id) })}
                    className={cx(
                      "flex w-full items-center gap-3 rounded-xl border px-3 py-2 text-left transition-colors",
                      chosen ? "border-blue-500 bg-blue-50 dark:bg-blue-500/10" : "border-slate-200 hover:bg-slate-50 dark:border-slate-700 dark:hover:bg-slate-800",
                    )}
                  >
                    {chosen ? <CheckCircle2 className="size-5 shrink-0 fill-blue-600 text-white" /> : <Circle className="size-5 shrink-0 text-slate-300 dark:text-slate-600" />}
                    <span className="min-w-0 flex-1">
                      <span className="block text-sm font-medium">{option.name}</span>
                      {option.description && <span className="block text-xs text-slate-500 dark:text-slate-400">{option.description}</span>}
                    </span>
                    {adjustment !== 0 && (
                      <span className="text-sm font-semibold text-slate-600 tabular-nums dark:text-slate-300">
                        {adjustment > 0 ? "+" : "-"}{formatMoney(Math.abs(adjustment), symbol)}
                      </span>
                    )}
                  </button>
                );
              })}
            </div>
          </section>
        ))}
      </DialogBody>
      <DialogFooter>
        <Button variant="secondary" onClick={onClose}>{t("common.cancel")}</Button>
        <Button data-testid="customize-add" disabled={gone} onClick={add}>{t("menu.add_to_cart")}</Button>
      </DialogFooter>
    </DialogContent>
  );
}

/**
 * Closing by any means forgets the item, its choices and the error: the body is mounted afresh each time.
 * `live` is the item as the store has it now (undefined while unknown, null once removed).
 */
export function CustomizeDialog({ customizing, live, symbol, onClose, onAdd }: {
  customizing: ItemDetail | null; live: ItemDetail | null | undefined; symbol: string;
  onClose: () => void; onAdd: (item: ItemDetail, modifiers: CartModifier[]) => void;
}) {
  const item = live ?? customizing;
  const gone = live === null || live?.is_available === false;
  return (
    <Dialog open={customizing !== null} onOpenChange={(open) => !open && onClose()}>
      {customizing && item && <CustomizeBody key={customizing.id} item={item} gone={gone} symbol={symbol} onClose={onClose} onAdd={onAdd} />}
    </Dialog>
  );
}
