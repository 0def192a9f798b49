import { useEffect, useMemo, useState } from "react";
import { ChefHat, Flame, ImageIcon, Star, UtensilsCrossed } from "lucide-react";
import { cx, LoadingBlock, Switch, toastStore, useCurrencySymbol, useHeader, useI18n } from "../../core";
import { api, useCategories, useFirstLoadGate, useItems, useMerchant, type Item, type ModifierGroup } from "../../data";
import { formatMoney } from "../../../shared/money";
import { useHeaderAdd } from "./HeaderAdd";
import { ItemDialog, type ItemOpening } from "./ItemDialog";

export interface ItemManagePageProps {
  embedded?: boolean;
  isActive?: boolean;
}

type Flag = "is_spicy" | "is_best_seller" | "is_recommended" | "is_available";

const FLAG_BUTTONS: { flag: Flag; key: string; icon: typeof Flame; on: string }[] = [
  { flag: "is_spicy", key: "item.toggle_spicy", icon: Flame, on: "bg-red-100 text-red-600 dark:bg-red-500/20 dark:text-red-300" },
  { flag: "is_best_seller", key: "item.toggle_best_seller", icon: Star, on: "bg-amber-100 text-amber-600 dark:bg-amber-500/20 dark:text-amber-300" },
  { flag: "is_recommended", key: "item.toggle_recommended", icon: ChefHat, on: "bg-blue-100 text-blue-600 dark:bg-blue-500/20 dark:text-blue-300" },
];

const messageOf = (error: unknown) => {
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === "string" && message ? message : null;
};

function ItemCard({ item, onOpen, onToggle }: { item: Item; onOpen: () => void; onToggle: (flag: Flag) => void }) {
  const { t } = useI18n();
  const symbol = useCurrencySymbol();
  return (
    // The flags are controls of their own, so the card opens from a button beside them, not around them.
    <div data-item-card={item.default_name}
      className={cx("overflow-hidden rounded-2xl border border-slate-200 bg-white hover:shadow-md dark:border-slate-800 dark:bg-slate-900", item.is_available === false && "opacity-50")}>
      <button type="button" onClick={onOpen} data-open-item className="block w-full cursor-pointer text-left">
        <span className="relative block aspect-square bg-slate-100 dark:bg-slate-800">
          {item.image_large_url
            ? <img src={item.image_large_url} alt="" loading="lazy" className="size-full object-cover" />
            : <ImageIcon className="absolute inset-0 m-auto size-10 text-slate-400" />}
          <span className="absolute right-2 top-2 rounded-full bg-white/90 px-2 py-0.5 text-sm font-semibold text-slate-900">{formatMoney(item.base_price, symbol)}</span>
        </span>
        <span className="block truncate px-3 pt-3 font-semibold">{item.default_name}</span>
      </button>
      <div className="p-3 pt-2">
        <div className="flex items-center gap-1.5">
          {FLAG_BUTTONS.map(({ flag, key, icon: Icon, on }) => (
            <button key={flag} type="button" title={t(key)} aria-label={t(key)} aria-pressed={Boolean(item[flag])} data-flag={flag} onClick={() => onToggle(flag)}
              className={cx("grid size-8 place-items-center rounded-full", item[flag] ? on : "bg-slate-100 text-slate-500 dark:bg-slate-800 dark:text-slate-400")}>
              <Icon className="size-4" />
            </button>
          ))}
          <span className="ml-auto" title={t("item.toggle_availability")} data-flag="is_available">
            <Switch checked={item.is_available !== false} onCheckedChange={() => onToggle("is_available")} ariaLabel={t("item.toggle_availability")} />
          </span>
        </div>
      </div>
    </div>
  );
}

/** The dishes on the menu: quick flags on each card, the editor with pictures, options and translations. */
export default function ItemManagePage({ embedded = false, isActive = true }: ItemManagePageProps) {
  const { t } = useI18n();
  const { merchant } = useMerchant();
  const merchantId = merchant?.id;
  const { items, isLoading, updateItemLocal } = useItems(merchantId);
  const { categories, isLoading: categoriesLoading } = useCategories(merchantId);
  const [groups, setGroups] = useState<ModifierGroup[] | null>(null);
  const [filter, setFilter] = useState<string | null>(null);
  const [opening, setOpening] = useState<ItemOpening | null>(null);
  const loaded = useFirstLoadGate({ enabled: Boolean(merchantId), isLoading: isLoading || categoriesLoading || groups === null, resetKey: merchantId });

  const reloadGroups = async () => setGroups(await api.getModifierGroups(merchantId));
  useEffect(() => {
    if (merchantId) void reloadGroups();
  }, [merchantId]);

  useHeader({ title: t("item.title_page"), showBack: true, backUrl: "/settings" }, !embedded && isActive);
  useHeaderAdd(isActive, () => setOpening({ item: null, categoryId: filter }));

  const shown = useMemo(() => items.filter((item) => !filter || item.category_id === filter), [items, filter]);

  const toggle = async (item: Item, flag: Flag) => {
    const before = flag === "is_available" ? item.is_available !== false : Boolean(item[flag]);
    await updateItemLocal(item.id, { [flag]: !before });
    try {
      const { error } = await api.updateItem(item.id, { [flag]: !before });
      if (error) throw error;
    } catch (error) {
      await updateItemLocal(item.id, { [flag]: before });
      toastStore.show(messageOf(error) ?? t("item.failed_toggle").replace("{field}", flag), "error");
    }
  };

  const chip = (value: string | null, label: string) => (
    <button key={value ?? "all"} type="button" onClick={() => setFilter(value)} data-filter={label}
      className={cx("rounded-full px-3 py-1 text-sm font-medium", filter === value ? "bg-blue-600 text-white" : "bg-slate-100 text-slate-600 hover:bg-slate-200 dark:bg-slate-800 dark:text-slate-300")}>
      {label}
    </button>
  );

  return (
    <div className="mx-auto w-full max-w-6xl space-y-4 p-6" data-page="item-manage">
      <div className="flex flex-wrap gap-2">
        {chip(null, "All Items")}
        {categories.map((category) => chip(category.id, category.default_name ?? ""))}
      </div>
      <div className="flex flex-wrap items-center gap-4 text-xs text-slate-500 dark:text-slate-400">
        <span className="flex items-center gap-1"><Star className="size-3.5 text-amber-500" />{t("item.best_seller_label")}</span>
        <span className="flex items-center gap-1"><ChefHat className="size-3.5 text-blue-500" />{t("item.recommended_label")}</span>
        <span className="flex items-center gap-1"><Flame className="size-3.5 text-red-500" />{t("item.spicy_label")}</span>
        <span className="flex items-center gap-1"><Switch checked ariaLabel={t("item.in_stock")} disabled />{t("item.in_stock")}</span>
      </div>
      {!merchantId || !loaded ? (
        <LoadingBlock message={t("item.loading_items")} />
      ) : shown.length === 0 ? (
        <div className="flex flex-col items-center gap-3 rounded-2xl border border-dashed border-slate-300 px-6 py-14 text-center dark:border-slate-700">
          <UtensilsCrossed className="size-10 text-slate-400" />
          <h3 className="text-lg font-semibold">{t("item.no_items")}</h3>
          <p className="text-sm text-slate-500 dark:text-slate-400">{t("item.no_items_hint")}</p>
        </div>
      ) : (
        <div className="grid grid-cols-2 gap-3 sm:grid-cols-3 lg:grid-cols-4 xl:grid-cols-5">
          {shown.map((item) => (
            <ItemCard key={item.id} item={item} onOpen={() => setOpening({ item, categoryId: item.category_id ?? null })} onToggle={(flag) => void toggle(item, flag)} />
          ))}
        </div>
      )}
      <ItemDialog opening={opening} merchant={merchant} categories={categories} groups={groups ?? []} reloadGroups={reloadGroups} onClose={() => setOpening(null)} />
    </div>
  );
}
