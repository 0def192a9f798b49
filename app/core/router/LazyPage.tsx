import { Component, lazy, Suspense, useCallback, useEffect, useState, type ComponentType, type LazyExoticComponent, type ReactNode } from "react";
import { RotateCw, TriangleAlert } from "lucide-react";
import { useI18n } from "../i18n/i18n";
import { Button } from "../ui/Button";
import { FullPageLoading } from "../ui/Loading";
import type { PageLoader } from "./routeTable";

/** A page's code that could not be fetched (backend or network down), as opposed to a page that failed. */
class PageLoadError extends Error {
  constructor(cause: unknown) {
    super(cause instanceof Error ? cause.message : String(cause), { cause });
  }
}

const PROBE_FIRST_MS = 1_000;
const PROBE_CAP_MS = 30_000;

type AnyLoader = PageLoader<any>;
const components = new WeakMap<AnyLoader, LazyExoticComponent<ComponentType<object>>>();

/**
 * One component per page, made once so a page already loaded never suspends again. React keeps a
 * rejected load for good, so a retry drops it (`forget`) and the next render makes a fresh import.
 */
function componentFor(load: AnyLoader): LazyExoticComponent<ComponentType<object>> {
  let made = components.get(load);
  if (!made) {
    made = lazy(() =>
      load().catch((error: unknown) => {
        throw new PageLoadError(error);
      }),
    );
    components.set(load, made);
  }
  return made;
}

const forget = (load: AnyLoader) => components.delete(load);

/**
 * Fetches the page's code again when the network returns and on a back-off timer; reports once it
 * could. The fetch itself is the probe: it succeeds exactly when the page can show.
 */
function useReloadWhenReachable(load: AnyLoader, onLoaded: () => void): void {
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    let done = false;
    let delay = PROBE_FIRST_MS;
    const probe = () => {
      clearTimeout(timer);
      load().then(
        () => {
          if (!done) onLoaded();
          done = true;
        },
        () => {
          if (done) return;
          timer = setTimeout(probe, delay);
          delay = Math.min(delay * 2, PROBE_CAP_MS);
        },
      );
    };
    timer = setTimeout(probe, delay);
    window.addEventListener("online", probe);
    return () => {
      done = true;
      clearTimeout(timer);
      window.removeEventListener("online", probe);
    };
  }, [load, onLoaded]);
}

function PageFailed({ error, load, onRetry }: { error: unknown; load: AnyLoader; onRetry: () => void }) {
  const { t } = useI18n();
  const notLoaded = error instanceof PageLoadError;
  return (
    <div role="alert" data-testid="page-load-failed" className="flex min-h-[60vh] flex-col items-center justify-center gap-3 p-8 text-center">
      <div className="grid size-14 place-items-center rounded-2xl bg-amber-50 text-amber-600 dark:bg-amber-500/10 dark:text-amber-400">
        <TriangleAlert className="size-7" />
      </div>
      <h2 className="text-lg font-semibold">{t("layout.page_load_failed")}</h2>
      {notLoaded && <p className="max-w-sm text-sm text-slate-500 dark:text-slate-400">{t("layout.page_load_hint")}</p>}
      <p className="max-w-md font-mono text-xs break-words text-slate-500 dark:text-slate-400">{error instanceof Error ? error.message : String(error)}</p>
      <Button variant="secondary" onClick={onRetry}>
        <RotateCw className="size-4" />
        {t("common.retry")}
      </Button>
      {notLoaded && <ReloadWhenReachable load={load} onLoaded={onRetry} />}
    </div>
  );
}

function ReloadWhenReachable({ load, onLoaded }: { load: AnyLoader; onLoaded: () => void }) {
  useReloadWhenReachable(load, onLoaded);
  return null;
}

interface BoundaryProps {
  load: AnyLoader;
  onRetry: () => void;
  children: ReactNode;
}

/** Keeps a page's failure inside its own area: the layout, the live connection and other pages carry on. */
class PageBoundary extends Component<BoundaryProps, { failed: boolean; error: unknown }> {
  override state = { failed: false, error: null as unknown };

  static getDerivedStateFromError(error: unknown) {
    return { failed: true, error };
  }

  override componentDidCatch(error: unknown) {
    console.error("[router] page failed:", error);
  }

  override render() {
    if (!this.state.failed) return this.props.children;
    return <PageFailed error={this.state.error} load={this.props.load} onRetry={this.props.onRetry} />;
  }
}

/** A page loaded on demand, with the loading indicator while it loads and an error with Retry if it fails. */
export function LazyPage<P extends object>({ load, props }: { load: PageLoader<P>; props: P }) {
  const [attempt, setAttempt] = useState(0);
  const retry = useCallback(() => {
    forget(load);
    setAttempt((n) => n + 1);
  }, [load]);
  const Page = componentFor(load) as ComponentType<P>;
  return (
    <PageBoundary key={attempt} load={load} onRetry={retry}>
      <Suspense fallback={<FullPageLoading />}>
        <Page {...props} />
      </Suspense>
    </PageBoundary>
  );
}
