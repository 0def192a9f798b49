import { useEffect, useMemo, useState, type ReactNode } from "react";
import { ChevronRight, LogOut, Settings as SettingsIcon } from "lucide-react";
import { useI18n } from "../i18n/i18n";
import { AlertRepeatSetting } from "./AlertRepeatSetting";
import { MerchantHeaderActionsContext, useHeader, useMerchantHeaderActions } from "../layout/header";
import { LazyPage } from "../router/LazyPage";
import { routeTable, type TabPageProps } from "../router/routeTable";
import { ConfirmDialog } from "../ui/ConfirmDialog";
import { cx } from "../ui/cx";
import { SETTINGS_SECTIONS, SquareGlyph, type SettingsEntry } from "./settingsMenu";

const ENTRIES = SETTINGS_SECTIONS.flatMap((section) => section.entries);

function EntryButton({ entry, selected, onSelect }: { entry: SettingsEntry; selected: boolean; onSelect: () => void }) {
  const { t } = useI18n();
  const Icon = entry.icon;
  return (
    <button
      type="button"
      data-settings-entry={entry.id}
      aria-current={selected || undefined}
      disabled={!(entry.id in routeTable().settingsPages)}
      onClick={onSelect}
      className={cx(
        "group flex w-full items-center gap-3 rounded-xl px-2.5 py-2 text-left text-sm font-medium transition-colors disabled:cursor-not-allowed disabled:opacity-40",
        selected ? "bg-blue-50 text-blue-700 dark:bg-blue-500/15 dark:text-blue-300" : "text-slate-700 hover:bg-slate-100 dark:text-slate-200 dark:hover:bg-slate-800",
      )}
    >
      <span
        className={cx(
          "grid size-9 shrink-0 place-items-center rounded-lg",
          selected ? "bg-blue-600 text-white" : "bg-slate-100 text-slate-600 dark:bg-slate-800 dark:text-slate-300",
        )}
      >
        {Icon === "square" ? <SquareGlyph className="size-4.5" /> : <Icon className="size-4.5" />}
      </span>
      <span className="min-w-0 flex-1 leading-snug">{t(entry.labelKey)}</span>
      <ChevronRight className={cx("size-4 shrink-0 text-slate-300 transition-transform dark:text-slate-600", selected && "translate-x-0.5 text-blue-400")} />
    </button>
  );
}

async function signOut() {
  try {
    if (window.api?.logout) await window.api.logout();
    else window.location.hash = "#/login";
  } catch (error) {
    console.error("Logout failed:", error);
  }
}

export default function SettingsPage({ isActive }: TabPageProps) {
  const { t } = useI18n();
  const layoutActions = useMerchantHeaderActions();
  const [selected, setSelected] = useState<string | null>(null);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [pageHeader, setPageHeader] = useState<ReactNode | null>(null);
  useHeader({ title: t("settings.title"), showBack: false }, isActive);

  // Embedded pages hand their header element to us; we show it only while this tab is active.
  const embeddedActions = useMemo(
    () => ({ setHeaderComponent: (element: ReactNode | null) => setPageHeader(element ?? null), setHeaderActionsHtml: () => {} }),
    [],
  );
  useEffect(() => {
    if (!isActive) return;
    layoutActions.setHeaderComponent(pageHeader);
    return () => layoutActions.setHeaderComponent(null);
  }, [isActive, pageHeader, layoutActions]);

  const entry = ENTRIES.find((e) => e.id === selected);
  const loadPage = entry ? routeTable().settingsPages[entry.id] : undefined;

  return (
    <div className="flex h-full min-h-0">
      <aside className="flex w-72 shrink-0 flex-col border-r border-slate-200 bg-white dark:border-slate-800 dark:bg-slate-900">
        <div className="flex-1 space-y-6 overflow-y-auto p-4">
          {SETTINGS_SECTIONS.map((section) => (
            <section key={section.titleKey}>
              <h2 className="mb-2 px-2.5 text-[11px] font-semibold tracking-wider text-slate-500 uppercase dark:text-slate-400">{t(section.titleKey)}</h2>
              <div className="space-y-1">
                {section.entries.map((e) => (
                  <EntryButton
                    key={e.id}
                    entry={e}
                    selected={e.id === selected}
                    onSelect={() => {
                      // The open page keeps its header: it set it once, when it mounted.
                      if (e.id === selected) return;
                      setPageHeader(null);
                      setSelected(e.id);
                    }}
                  />
                ))}
              </div>
            </section>
          ))}
          <AlertRepeatSetting />
        </div>
        <div className="border-t border-slate-200 p-4 dark:border-slate-800">
          <button
            type="button"
            onClick={() => setConfirmOpen(true)}
            className="flex h-11 w-full items-center justify-center gap-2 rounded-xl bg-red-50 text-sm font-semibold text-red-700 transition-colors hover:bg-red-100 dark:bg-red-500/10 dark:text-red-400 dark:hover:bg-red-500/20"
          >
            <LogOut className="size-4" />
            {t("settings.sign_out_title")}
          </button>
        </div>
      </aside>
      <div className="min-w-0 flex-1 overflow-y-auto">
        {loadPage ? (
          <MerchantHeaderActionsContext.Provider value={embeddedActions}>
            <LazyPage key={selected} load={loadPage} props={{ embedded: true, isActive }} />
          </MerchantHeaderActionsContext.Provider>
        ) : (
          <div className="flex h-full flex-col items-center justify-center gap-3 p-8 text-center">
            <div className="grid size-16 place-items-center rounded-2xl bg-slate-100 text-slate-400 dark:bg-slate-800">
              <SettingsIcon className="size-8" />
            </div>
            <h2 className="text-lg font-semibold">{t("settings.title")}</h2>
            <p className="max-w-xs text-sm text-slate-500 dark:text-slate-400">{t("settings.select_option_desc")}</p>
          </div>
        )}
      </div>
      <ConfirmDialog
        open={confirmOpen}
        onOpenChange={setConfirmOpen}
        variant="danger"
        title={t("settings.sign_out_title")}
        description={t("settings.logout_confirm_desc")}
        confirmText={t("settings.sign_out_title")}
        cancelText={t("common.cancel")}
        onConfirm={() => {
          setConfirmOpen(false);
          void signOut();
        }}
      />
    </div>
  );
}
