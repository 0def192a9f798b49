import { useState } from "react";
import { brokenRule, clickOption, defaultChoice, leastOptions, mostOptions, selectionKind, sortedOptions } from "../../shared/menu/modifierRules";
import { orderLines, type OrderLineRequest } from "../../shared/menu/lines";
import { cartLine, ruleGroups } from "./cart";
import type { Texts } from "./i18n";
import type { MenuItem } from "./types";
import { primaryButton } from "./ui/buttons";
import { Sheet, Stepper } from "./ui/Sheet";

/**
 * One item: its option groups under the same rules as the console's, named in the diner's language,
 * quantity and a note for the kitchen.
 */
export function ItemSheet({ item, name, description, language, t, money, onAdd, onClose }: {
  item: MenuItem;
  name: string;
  description: string | null;
  language: string;
  t: Texts;
  money: (value: unknown) => string;
  /** The line as the backend takes it. */
  onAdd: (line: OrderLineRequest) => void;
  onClose: () => void;
}) {
  const groups = ruleGroups(item, language);
  const [choices, setChoices] = useState<Record<string, string[]>>(() => Object.fromEntries(groups.map((g) => [g.id, defaultChoice(g)])));
  const [quantity, setQuantity] = useState(1);
  const [note, setNote] = useState("");
  const [tried, setTried] = useState(false);
  const broken = brokenRule(groups, choices);
  const problem = broken && t(broken.rule === "least" ? "choice_too_few" : "choice_too_many", { n: broken.limit, group: broken.group.name ?? "" });
  const line = cartLine(item, name, choices, quantity, note, language);

  const add = () => {
    setTried(true);
    if (!problem) onAdd(orderLines([line])[0]!);
  };

  return (
    <Sheet
      title={name}
      closeLabel={t("close")}
      onClose={onClose}
      footer={
        <>
          {tried && problem && <p role="alert" className="mb-2 text-sm text-red-600 dark:text-red-400">{problem}</p>}
          <button type="button" className={primaryButton} onClick={add} data-testid="add-to-cart">
            {t("add_to_cart", { price: money(line.unit_price * quantity) })}
          </button>
        </>
      }
    >
      {item.image_url && <img src={item.image_url} alt="" className="mb-3 aspect-video w-full rounded-xl object-cover" />}
      {description && <p className="mb-3 text-sm text-stone-600 dark:text-stone-300">{description}</p>}
      {groups.map((group) => {
        const least = leastOptions(group);
        const most = mostOptions(group);
        const single = selectionKind(group) === "SINGLE";
        return (
          <fieldset key={group.id} className="mb-4">
            <legend className="mb-1 flex w-full items-baseline justify-between font-semibold">
              <span>{group.name}</span>
              <span className="text-xs font-normal text-stone-500 dark:text-stone-400">
                {least > 0 ? `${t("required")} · ` : ""}
                {single ? t("choose_n", { n: 1 }) : most !== null ? t("up_to_n", { n: most }) : ""}
              </span>
            </legend>
            {sortedOptions(group).map((option) => {
              const chosen = choices[group.id]?.includes(option.id) ?? false;
              const adjustment = Number(option.price_adjustment) || 0;
              return (
                <label key={option.id} className="flex min-h-11 items-center gap-3 border-b border-stone-100 py-1 dark:border-stone-800">
                  <input
                    type={single ? "radio" : "checkbox"}
                    name={group.id}
                    checked={chosen}
                    onChange={() => setChoices((all) => ({ ...all, [group.id]: clickOption(group, all[group.id] ?? [], option.id) }))}
                    className="h-5 w-5 accent-orange-600"
                  />
                  <span className="flex-1">{option.name}</span>
                  {adjustment !== 0 && <span className="text-sm tabular-nums text-stone-500 dark:text-stone-400">{adjustment > 0 ? "+" : ""}{money(adjustment)}</span>}
                </label>
              );
            })}
          </fieldset>
        );
      })}
      <div className="mb-4 flex items-center justify-between">
        <span className="font-semibold">{t("quantity")}</span>
        <Stepper value={quantity} onChange={setQuantity} min={1} decreaseLabel={t("decrease")} increaseLabel={t("increase")} />
      </div>
      <label className="block">
        <span className="mb-1 block font-semibold">{t("note")}</span>
        <textarea
          value={note}
          maxLength={500}
          onChange={(e) => setNote(e.target.value)}
          placeholder={t("note_placeholder")}
          rows={2}
          className="w-full rounded-lg border border-stone-300 bg-transparent p-2 dark:border-stone-600"
        />
      </label>
    </Sheet>
  );
}
