import { memo, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { Outlet, useLocation, useNavigate } from "react-router";
import { GatewayClient, ListsShown, useHomeStats, useMerchant } from "../../data";
import { useI18n } from "../i18n/i18n";
import { LazyPage } from "../router/LazyPage";
import { routeTable, type PageLoader, type TabPageProps } from "../router/routeTable";
import { AboutDialog } from "../settings/AboutDialog";
import { cx } from "../ui/cx";
import { AlertBanner } from "./AlertBanner";
import { CloseConfirm } from "./CloseConfirm";
import { ConnectionBadge } from "./ConnectionBadge";
import { HeaderBar } from "./HeaderBar";
import { PrintQueueBadge } from "./PrintQueueBadge";
import { HeaderUpdateContext, INITIAL_HEADER, MerchantHeaderActionsContext, stripScripts, type HeaderState } from "./header";
import { useKeyboardShortcuts } from "./shortcuts";
import { Sidebar } from "./Sidebar";
import { initialSignedInTheme, useTheme } from "./theme";
import { toastStore } from "./toastStore";
import { useMaximized } from "./windowControls";

const SEARCH_ROUTES: Record<string, string> = { "/menu": "layout.search_menu", "/orders": "layout.search_order" };

function useHeaderActions() {
  const [component, setComponent] = useState<ReactNode | null>(null);
  const [html, setHtml] = useState("");
  const actions = useMemo(
    () => ({ setHeaderComponent: (element: ReactNode | null) => setComponent(element ?? null), setHeaderActionsHtml: (text: string) => setHtml(stripScripts(text ?? "")) }),
    [],
  );
  const slot = component ?? (html ? <div data-header-html dangerouslySetInnerHTML={{ __html: html }} /> : null);
  return { actions, slot };
}

/**
 * A kept-alive tab. Memoised so that header updates, which re-render the layout, do not re-render the
 * page: a page that hands the header new elements would otherwise loop. A hidden tab keeps its layout
 * (skipped rather than removed from rendering), so showing it again costs a paint, not a full layout.
 */
const KeptAliveTab = memo(function KeptAliveTab({ load, isActive, searchQuery }: TabPageProps & { load: PageLoader<TabPageProps> }) {
  return (
    <section
      aria-hidden={!isActive || undefined}
      className={cx("absolute inset-0", !isActive && "pointer-events-none [content-visibility:hidden]")}
    >
      <ListsShown.Provider value={isActive}>
        <LazyPage load={load} props={{ isActive, searchQuery }} />
      </ListsShown.Provider>
    </section>
  );
});

export function MerchantLayout() {
  const { t } = useI18n();
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const container = useRef<HTMLDivElement>(null);
  const { theme, toggle: toggleTheme } = useTheme(initialSignedInTheme, () => [container.current]);
  const { maximized, toggle: toggleMaximize } = useMaximized();
  const [header, setHeader] = useState<HeaderState>(INITIAL_HEADER);
  const [aboutOpen, setAboutOpen] = useState(false);
  const [searches, setSearches] = useState<Record<string, string>>({});
  const { actions, slot } = useHeaderActions();
  const { merchant } = useMerchant();
  const { data: stats } = useHomeStats(merchant?.id ?? null);

  useEffect(() => {
    window.appUI = { updateHeader: (state) => setHeader(state) };
    return () => {
      delete window.appUI;
    };
  }, []);
  const showHelp = useCallback((text: string) => toastStore.show(text, "info"), []);
  useKeyboardShortcuts(navigate, showHelp);

  const searchKey = SEARCH_ROUTES[pathname];
  const search = searchKey
    ? { value: searches[pathname] ?? "", onChange: (value: string) => setSearches((s) => ({ ...s, [pathname]: value })), placeholder: t(searchKey) }
    : undefined;

  return (
    <HeaderUpdateContext.Provider value={setHeader}>
      <MerchantHeaderActionsContext.Provider value={actions}>
        <GatewayClient merchantId={merchant?.id ?? null} />
        <div
          ref={container}
          data-testid="merchant-layout"
          className={cx(
            "flex h-screen w-screen overflow-hidden bg-slate-50 text-slate-900 dark:bg-slate-950 dark:text-slate-100",
            !maximized && "rounded-xl",
          )}
        >
          <Sidebar theme={theme} onToggleTheme={toggleTheme} onAbout={() => setAboutOpen(true)} dots={stats ?? {}} />
          <div className="flex min-w-0 flex-1 flex-col">
            <HeaderBar header={header} merchantName={merchant?.name} actions={<><ConnectionBadge /><PrintQueueBadge merchantId={merchant?.id} />{slot}</>} alerts={<AlertBanner />} search={search} maximized={maximized} onToggleMaximize={toggleMaximize} />
            <main id="desktop-content-area" className="relative min-h-0 flex-1 overflow-y-auto">
              {Object.entries(routeTable().tabs).map(([path, load]) => (
                <KeptAliveTab key={path} load={load} isActive={pathname === path} searchQuery={searches[path] ?? ""} />
              ))}
              {!(pathname in routeTable().tabs) && <Outlet />}
            </main>
          </div>
        </div>
        <AboutDialog open={aboutOpen} onOpenChange={setAboutOpen} />
        <CloseConfirm />
      </MerchantHeaderActionsContext.Provider>
    </HeaderUpdateContext.Provider>
  );
}
