import type { LucideIcon } from "lucide-react";
import { Apple, Beer, Cake, Check, ChefHat, Coffee, Cookie, Croissant, LayoutGrid, Pizza, Salad, Soup, UtensilsCrossed, Wine } from "lucide-react";
import { cx, useI18n } from "../../core";
import type { Category } from "../../data";

export const ALL = "__all__";

/** The icons category settings offer; any other name shows the default. */
const ICONS: Record<string, LucideIcon> = {
  "utensils-crossed": UtensilsCrossed, coffee: Coffee, wine: Wine, beer: Beer, cake: Cake, cookie: Cookie, apple: Apple,
  salad: Salad, soup: Soup, pizza: Pizza, croissant: Croissant, "chef-hat": ChefHat,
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
  label: string; chosen: boolean; onClick: () => void; icon: React.ReactNode; tint: string; background?: string;
}) {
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
      <span className={cx("grid size-10 place-items-center rounded-xl", tint)} style={background ? { backgroundColor: background } : undefined}>
        {icon}
      </span>
      <span className="line-clamp-2 text-xs font-semibold text-slate-700 dark:text-slate-200">{label}</span>
    </button>
  );
}

/** "All" then each category, with its own icon or a tint by position. */
export function CategoryRail({ categories, chosen, onChoose }: { categories: Category[]; chosen: string; onChoose: (id: string) => void }) {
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
            tint={own ? "text-white" : TINTS[i % TINTS.length]!}
            background={own ? category.icon_background_color || "#64748b" : undefined}
          />
        );
      })}
    </nav>
  );
}
