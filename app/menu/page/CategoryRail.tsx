import { memo } from "react";
import type { LucideIcon } from "lucide-react";
import {
  Apple, Baby, Bean, Beef, Beer, Cake, CakeSlice, Carrot, Check, ChefHat, Citrus, Coffee, Cookie, Croissant,
  CupSoda, Dessert, Drumstick, EggFried, Fish, Flame, GlassWater, Grape, Hamburger, IceCreamCone, LayoutGrid, Leaf,
  Milk, Pizza, Popcorn, Salad, Sandwich, Shrimp, Soup, Sprout, Star, Utensils, UtensilsCrossed, Wheat, Wine,
} from "lucide-react";
import { cx, useI18n } from "../../core";
import type { Category } from "../../data";
import { iconInk } from "../manage/model/categoryStyle";

export const ALL = "__all__";

/** The icons categories use (settings and store templates); any other name shows the default. */
const ICONS: Record<string, LucideIcon> = {
  apple: Apple, baby: Baby, bean: Bean, beef: Beef, beer: Beer, cake: Cake, "cake-slice": CakeSlice, carrot: Carrot,
  "chef-hat": ChefHat, citrus: Citrus, coffee: Coffee, cookie: Cookie, croissant: Croissant, "cup-soda": CupSoda,
  dessert: Dessert, drumstick: Drumstick, "egg-fried": EggFried, fish: Fish, flame: Flame,
  "glass-water": GlassWater, grape: Grape, hamburger: Hamburger, "ice-cream-cone": IceCreamCone, leaf: Leaf,
  milk: Milk, pizza: Pizza, popcorn: Popcorn, salad: Salad, sandwich: Sandwich, shrimp: Shrimp, soup: Soup,
  sprout: Sprout, star: Star, utensils: Utensils, "utensils-crossed": UtensilsCrossed, wheat: Wheat, wine: Wine,
};

const TINTS = [
  "bg-orange-100 text-orange-600 dark:bg-orange-500/15 dark:text-orange-300",
  "bg-emerald-100 text-emerald-600 dark:bg-emerald-500/15 dark:text-emerald-300",
  "bg-amber-100 text-amber-600 dark:bg-amber-500/15 dark:text-amber-300",
  "bg-blue-100 text-blue-600 dark:bg-blue-500/15 dark:text-blue-300",
  "bg-violet-100 text-violet-600 dark:bg-violet-500/15 dark:text-violet-300",
  "bg-red-100 text-red-600 dark:bg-red-500/15 dark:text-red-300",
];

function Entry({ label, chosen, onClick, icon, tint, background }: {
  label: string; chosen: boolean; onClick: () => void; icon: React.ReactNode; tint: string; background?: string | null;
}) {
  const ink = iconInk(background);
  return (
    <button
      type="button"
      aria-pressed={chosen}
      onClick={onClick}
      className={cx(
        "relative flex w-full flex-col items-center gap-1.5 rounded-xl px-1.5 py-2.5 text-center transition-colors",
        chosen ? "bg-blue-50 ring-2 ring-blue-500 dark:bg-blue-500/10" : "hover:bg-slate-100 dark:hover:bg-slate-800",
      )}
    >
      {chosen && (
        <span className="absolute top-1 right-1 grid size-4 place-items-center rounded-full bg-blue-600 text-white">
          <Check className="size-3" />
        </span>
      )}
      <span data-testid="category-icon" className={cx("grid size-10 place-items-center rounded-xl", tint)} style={background ? { backgroundColor: background, color: ink } : undefined}>
        {icon}
      </span>
      <span className="line-clamp-2 text-xs font-semibold text-slate-700 dark:text-slate-200">{label}</span>
    </button>
  );
}

/** A tile's own colour; "transparent" draws none, and a tile left without one is slate. */
const ownBackground = (colour: string | null | undefined) => {
  const value = String(colour ?? "").trim();
  return value.toLowerCase() === "transparent" ? null : value || "#64748b";
};

/** "All" then each category, with its own icon or a tint by position. */
export const CategoryRail = memo(function CategoryRail({ categories, chosen, onChoose }: { categories: Category[]; chosen: string; onChoose: (id: string) => void }) {
  const { t } = useI18n();
  return (
    <nav data-testid="menu-categories" className="flex w-24 shrink-0 flex-col gap-1 overflow-y-auto border-r border-slate-200 bg-white p-2 dark:border-slate-800 dark:bg-slate-900">
      <Entry label={t("common.all")} chosen={chosen === ALL} onClick={() => onChoose(ALL)} icon={<LayoutGrid className="size-5" />} tint={TINTS[3]!} />
      {categories.map((category, i) => {
        const own = String(category.icon_name ?? "").trim();
        const Icon = ICONS[own] ?? UtensilsCrossed;
        return (
          <Entry
            key={category.id}
            label={category.default_name ?? ""}
            chosen={chosen === category.id}
            onClick={() => onChoose(category.id)}
            icon={<Icon className="size-5" />}
            tint={own ? "text-slate-700 dark:text-slate-200" : TINTS[i % TINTS.length]!}
            background={own ? ownBackground(category.icon_background_color) : undefined}
          />
        );
      })}
    </nav>
  );
});
