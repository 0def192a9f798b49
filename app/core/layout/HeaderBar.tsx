import type { ReactNode } from "react";
import { ArrowLeft, Copy, Minus, Search, Square, X } from "lucide-react";
import { useNavigate } from "react-router";
import { useI18n } from "../i18n/i18n";
import { cx } from "../ui/cx";
import type { HeaderState } from "./header";
import { minimizeWindow, requestClose } from "./windowControls";

interface HeaderBarProps {
  header: HeaderState;
  merchantName?: string;
  actions: ReactNode;
  /** Standing alerts: drawn inside the header, whose height never changes, so nothing below moves. */
  alerts?: ReactNode;
  search?: { value: string; onChange: (value: string) => void; placeholder: string };
  maximized: boolean;
  onToggleMaximize: () => void;
}

const windowButton = "grid size-9 place-items-center rounded-lg text-slate-500 transition-colors hover:bg-slate-100 hover:text-slate-900 dark:text-slate-400 dark:hover:bg-slate-800 dark:hover:text-white";

export function HeaderBar({ header, merchantName, actions, alerts, search, maximized, onToggleMaximize: toggle }: HeaderBarProps) {
  const { t } = useI18n();
  const navigate = useNavigate();
  const goBack = () => {
    if (header.onBack) header.onBack();
    else if (header.backUrl) navigate(header.backUrl);
    else window.history.back();
  };
  return (
    // The shell moves the window from a drag region and maximises it on a double click; controls keep their clicks.
    <header
      data-window-drag
      className="flex h-16 shrink-0 items-center gap-3 border-b border-slate-200 bg-white/90 px-4 backdrop-blur select-none dark:border-slate-800 dark:bg-slate-900/90"
    >
      <div className="flex min-w-0 flex-1 items-center gap-2">
        {header.showBack && (
          <button type="button" aria-label={t("common.back")} onClick={goBack} className={windowButton}>
            <ArrowLeft className="size-5" />
          </button>
        )}
        <h1 data-testid="header-title" className="shrink-0 truncate text-lg font-semibold tracking-tight">
          {header.title || t("common.dashboard")}
        </h1>
        {header.leftContent}
        {alerts}
      </div>
      {search && (
        <label className="relative hidden w-full max-w-sm flex-1 sm:block">
          <Search className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-slate-400" />
          <input
            type="search"
            value={search.value}
            onChange={(e) => search.onChange(e.target.value)}
            placeholder={search.placeholder}
            className="h-10 w-full rounded-xl border border-transparent bg-slate-100 pr-3 pl-9 text-sm outline-none focus:border-blue-500 focus:bg-white focus:ring-4 focus:ring-blue-500/15 dark:bg-slate-800 dark:focus:bg-slate-900"
          />
        </label>
      )}
      <div className="flex min-w-0 flex-1 items-center justify-end gap-2">
        <span className="hidden max-w-[14rem] truncate rounded-full bg-slate-100 px-3 py-1 text-sm font-medium text-slate-600 lg:inline dark:bg-slate-800 dark:text-slate-300" data-testid="merchant-name">
          {merchantName ?? t("common.loading")}
        </span>
        {header.rightContent}
        {actions}
        <div className="ml-1 flex items-center gap-0.5 border-l border-slate-200 pl-2 dark:border-slate-800">
          <button type="button" title={t("layout.minimize")} aria-label={t("layout.minimize")} onClick={() => void minimizeWindow()} className={windowButton}>
            <Minus className="size-4" />
          </button>
          <button
            type="button"
            title={maximized ? t("layout.restore") : t("layout.maximize")}
            aria-label={maximized ? t("layout.restore") : t("layout.maximize")}
            onClick={() => void toggle()}
            className={windowButton}
          >
            {maximized ? <Copy className="size-3.5" /> : <Square className="size-3.5" />}
          </button>
          <button type="button" title={t("common.close")} aria-label={t("common.close")} onClick={requestClose} className={cx(windowButton, "hover:bg-red-500 hover:text-white dark:hover:bg-red-600")}>
            <X className="size-4" />
          </button>
        </div>
      </div>
    </header>
  );
}
