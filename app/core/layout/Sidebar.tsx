import { NavLink } from "react-router";
import { Moon, Settings, Sun } from "lucide-react";
import { useI18n } from "../i18n/i18n";
import { isSignedInRoute, NAV_ENTRIES, type NavEntry } from "../router/routeTable";
import { cx } from "../ui/cx";
import { Logo } from "./Logo";
import type { Theme } from "./theme";

export type NavDots = Partial<Record<NonNullable<NavEntry["dot"]>, number>>;

const itemClass = (active: boolean) =>
  cx(
    "relative grid size-11 place-items-center rounded-xl transition-colors",
    active
      ? "bg-blue-600 text-white shadow-md shadow-blue-600/30"
      : "text-slate-500 hover:bg-slate-100 hover:text-slate-900 dark:text-slate-400 dark:hover:bg-slate-800 dark:hover:text-white",
  );

function NavItem({ entry, dot }: { entry: NavEntry; dot: boolean }) {
  const { t } = useI18n();
  const label = t(entry.labelKey);
  const Icon = entry.icon;
  const available = isSignedInRoute(entry.path);
  const inner = (
    <>
      <Icon className="size-5" />
      {dot && <span data-testid="nav-dot" className="absolute top-2 right-2 size-2 rounded-full bg-red-500 ring-2 ring-white dark:ring-slate-900" />}
    </>
  );
  if (!available) {
    return (
      <span title={label} aria-label={label} aria-disabled="true" className={cx(itemClass(false), "cursor-not-allowed opacity-35")}>
        {inner}
      </span>
    );
  }
  return (
    <NavLink to={entry.path} title={label} aria-label={label} className={({ isActive }) => itemClass(isActive)}>
      {inner}
    </NavLink>
  );
}

export function Sidebar({ theme, onToggleTheme, onAbout, dots }: { theme: Theme; onToggleTheme: () => void; onAbout: () => void; dots: NavDots }) {
  const { t } = useI18n();
  return (
    <nav className="flex w-[72px] shrink-0 flex-col items-center gap-2 border-r border-slate-200 bg-white py-4 dark:border-slate-800 dark:bg-slate-900">
      <button type="button" title={t("layout.about")} aria-label={t("layout.about")} onClick={onAbout} className="mb-3 rounded-xl transition-transform hover:scale-105">
        <Logo className="size-10" title={t("layout.logo_alt")} />
      </button>
      {NAV_ENTRIES.map((entry) => (
        <NavItem key={entry.path} entry={entry} dot={Boolean(entry.dot && (dots[entry.dot] ?? 0) > 0)} />
      ))}
      <div className="mt-auto flex flex-col items-center gap-2">
        <button
          type="button"
          data-testid="theme-toggle"
          aria-label={t(theme === "dark" ? "layout.light_mode" : "layout.dark_mode")}
          onClick={onToggleTheme}
          className={itemClass(false)}
        >
          {theme === "dark" ? <Sun className="size-5" /> : <Moon className="size-5" />}
        </button>
        <NavLink to="/settings" title={t("settings.title")} aria-label={t("settings.title")} className={({ isActive }) => itemClass(isActive)}>
          <Settings className="size-5" />
        </NavLink>
      </div>
    </nav>
  );
}
