import { memo } from "react";
import { ChefHat, Flame, Plus, SlidersHorizontal, Star } from "lucide-react";
import { cx, useI18n } from "../../core";
import type { Item } from "../../data";
import { formatMoney } from "../../../shared/money";

export const PAGE_SIZE = 30;

/** Whether the list record already says the item has modifier groups. */
export const listedAsCustomizable = (item: Item): boolean =>
  Number(item.modifier_group_count) > 0 || item.has_modifiers === true || (Array.isArray(item.item_modifier_groups) && item.item_modifier_groups.length > 0);

function Badge({ icon, label, tone }: { icon: React.ReactNode; label: string; tone: string }) {
  return <span className={cx("inline-flex items-center gap-0.5 rounded-md px-1.5 py-0.5 text-[10px] font-bold", tone)}>{icon}{label}</span>;
}

// Cards carry no resting shadow: without a GPU, WebKit blurs every card's shadow on each repaint of
// the grid, which cost a category switch about 170 ms for 30 cards.
const ItemCard = memo(function ItemCard({ item, customizable, symbol, onAdd }: {
  item: Item; customizable: boolean; symbol: string; onAdd: (item: Item) => void;
}) {
  const { t } = useI18n();
  const available = item.is_available !== false;
  const add = () => available && onAdd(item);
  // The thumbnail made at upload is a ninth of the full picture's pixels, and a card shows no more.
  const picture = item.image_small_url || item.image_large_url;
  return (
    <div
      data-item-id={item.id}
      data-testid="menu-item"
      onClick={add}
      className={cx(
        "group flex flex-col overflow-hidden rounded-2xl border border-slate-200 bg-white transition dark:border-slate-800 dark:bg-slate-900",
        available ? "cursor-pointer hover:shadow-md" : "opacity-50",
      )}
    >
      <div className="relative aspect-[4/3] bg-slate-100 dark:bg-slate-800">
        <img
          src={picture || "/no-image.svg"}
          alt=""
          loading="lazy"
          decoding="async"
          className={cx("size-full object-cover", !picture && "p-6 opacity-40")}
        />
        <span className="absolute top-2 right-2 rounded-lg bg-white/90 px-2 py-0.5 text-sm font-bold text-slate-900 tabular-nums dark:bg-slate-950/85 dark:text-white">
          {formatMoney(Number(item.base_price), symbol)}
        </span>
      </div>
      <div className="flex flex-1 items-end gap-2 p-3">
        <div className="min-w-0 flex-1">
          <p className="line-clamp-2 text-sm font-semibold text-slate-900 dark:text-white">{item.default_name}</p>
          <div className="mt-1 flex flex-wrap gap-1">
            {item.is_best_seller && <Badge icon={<Star className="size-3" />} label={t("menu.best_seller")} tone="bg-amber-100 text-amber-700 dark:bg-amber-500/15 dark:text-amber-300" />}
            {item.is_recommended && <Badge icon={<ChefHat className="size-3" />} label={t("menu.recommended")} tone="bg-blue-100 text-blue-700 dark:bg-blue-500/15 dark:text-blue-300" />}
            {item.is_spicy && <Badge icon={<Flame className="size-3" />} label={t("menu.spicy")} tone="bg-red-100 text-red-700 dark:bg-red-500/15 dark:text-red-300" />}
            {customizable && <Badge icon={<SlidersHorizontal className="size-3" />} label={t("menu.customizable")} tone="bg-violet-100 text-violet-700 dark:bg-violet-500/15 dark:text-violet-300" />}
          </div>
        </div>
        <button
          type="button"
          aria-label={t("common.add")}
          data-testid="menu-item-add"
          disabled={!available}
          onClick={(e) => {
            e.stopPropagation();
            add();
          }}
          className="grid size-9 shrink-0 place-items-center rounded-full bg-blue-600 text-white transition hover:bg-blue-700 disabled:bg-slate-300 dark:disabled:bg-slate-700"
        >
          <Plus className="size-5" />
        </button>
      </div>
    </div>
  );
});

/** One page of item cards, with the pager when there is more than one page; memoised so showing the tab re-renders no card. */
export const ItemGrid = memo(function ItemGrid({ items, page, onPage, isCustomizable, symbol, onAdd }: {
  items: Item[]; page: number; onPage: (page: number) => void; isCustomizable: (item: Item) => boolean; symbol: string; onAdd: (item: Item) => void;
}) {
  const { t } = useI18n();
  const pages = Math.max(1, Math.ceil(items.length / PAGE_SIZE));
  const shown = items.slice((page - 1) * PAGE_SIZE, page * PAGE_SIZE);
  return (
    <>
      <div data-testid="menu-grid" className="grid grid-cols-[repeat(auto-fill,minmax(150px,1fr))] gap-3">
        {shown.map((item) => (
          <ItemCard key={item.id} item={item} customizable={isCustomizable(item)} symbol={symbol} onAdd={onAdd} />
        ))}
      </div>
      {pages > 1 && (
        <div className="mt-4 flex items-center justify-center gap-3 text-sm">
          <button type="button" disabled={page <= 1} onClick={() => onPage(page - 1)} className="rounded-lg border border-slate-200 px-3 py-1.5 font-semibold disabled:opacity-40 dark:border-slate-700">
            {t("menu.previous")}
          </button>
          <span data-testid="menu-page-of" className="text-slate-500 dark:text-slate-400">
            {t("menu.page_of").replace("{current}", String(page)).replace("{total}", String(pages))}
          </span>
          <button type="button" disabled={page >= pages} onClick={() => onPage(page + 1)} className="rounded-lg border border-slate-200 px-3 py-1.5 font-semibold disabled:opacity-40 dark:border-slate-700">
            {t("menu.next")}
          </button>
        </div>
      )}
    </>
  );
});
