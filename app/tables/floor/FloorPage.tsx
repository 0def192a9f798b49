import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Link } from "react-router";
import { Plus, RefreshCw, ScanLine, Table2 } from "lucide-react";
import { cx, LoadingBlock, toastStore, useHeader, useI18n, type TabPageProps } from "../../core";
import { useFirstLoadGate, useMerchant, useTables, type TableView } from "../../data";
import { sessionDuration } from "../model/duration";
import { cellPosition, floorColumns, floorSize, legendCounts, rowsInView, sectionsOf } from "../model/floorLayout";
import { reuseUnchanged } from "../model/rowReuse";
import { shownStatus, tableStatusStyle, TONE_CLASSES } from "../model/status";
import { FloorPanel } from "./FloorPanel";
import { useReadyTables } from "../shared/useReadyTables";
import { FloorTile, type FloorTable } from "./FloorTile";

const TICK_MS = 60_000;

function useNow(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = window.setInterval(() => setNow(Date.now()), TICK_MS);
    return () => window.clearInterval(timer);
  }, []);
  return now;
}

/** `rows` with each unchanged row kept as the object the last render drew. */
function useStableRows<T extends { id: string }>(rows: T[]): T[] {
  const kept = useRef(new Map<string, T>());
  return useMemo(() => {
    const { rows: stable, byId } = reuseUnchanged(kept.current, rows);
    kept.current = byId;
    return stable;
  }, [rows]);
}

function HeaderActions({ onRefresh }: { onRefresh: () => void }) {
  const { t } = useI18n();
  const button = "grid size-9 place-items-center rounded-xl text-slate-500 hover:bg-slate-100 dark:text-slate-300 dark:hover:bg-slate-800";
  return (
    <div className="flex items-center gap-1">
      <Link to="/scan" title={t("layout.scan")} aria-label={t("layout.scan")} className={button}>
        <ScanLine className="size-4.5" />
      </Link>
      <button type="button" onClick={onRefresh} title={t("tables.refresh")} aria-label={t("tables.refresh")} className={button}>
        <RefreshCw className="size-4.5" />
      </button>
    </div>
  );
}

function Legend({ tables }: { tables: FloorTable[] }) {
  const { t } = useI18n();
  return (
    <div className="flex flex-wrap items-center gap-x-4 gap-y-1 text-xs text-slate-500 dark:text-slate-400" data-floor-legend>
      {legendCounts(tables).map(({ status, count }) => {
        const style = tableStatusStyle(status);
        return (
          <span key={status} data-legend-status={status} className="inline-flex items-center gap-1.5">
            <span className={cx("size-2 rounded-full", TONE_CLASSES[style.tone].dot)} />
            {t(style.labelKey)} ({count})
          </span>
        );
      })}
    </div>
  );
}

function SectionSwitch({ sections, chosen, onChoose }: { sections: string[]; chosen: string; onChoose: (s: string) => void }) {
  const { t } = useI18n();
  if (sections.length === 0) return <h2 className="text-sm font-semibold">{t("tables.main_hall")}</h2>;
  return (
    <div className="flex gap-1 rounded-xl bg-slate-100 p-1 dark:bg-slate-800">
      {[["", t("tables.all_tables")], ...sections.map((s) => [s, s])].map(([value, label]) => (
        <button
          key={value}
          type="button"
          onClick={() => onChoose(value!)}
          className={cx(
            "rounded-lg px-3 py-1 text-xs font-semibold",
            chosen === value ? "bg-white text-slate-900 shadow-sm dark:bg-slate-900 dark:text-white" : "text-slate-600 hover:text-slate-800 dark:text-slate-400",
          )}
        >
          {label}
        </button>
      ))}
    </div>
  );
}

interface ViewBox {
  width: number;
  height: number;
  scrollTop: number;
}

/** The scrolling view's size and scroll, followed as the window, the side panel or a scroll changes them. */
function useViewBox(): [React.RefObject<HTMLDivElement | null>, ViewBox] {
  const view = useRef<HTMLDivElement>(null);
  const [box, setBox] = useState<ViewBox>({ width: 0, height: 0, scrollTop: 0 });
  useEffect(() => {
    const element = view.current;
    if (!element) return;
    const measure = () => {
      const next = { width: element.clientWidth, height: element.clientHeight, scrollTop: element.scrollTop };
      setBox((box) => (box.width === next.width && box.height === next.height && box.scrollTop === next.scrollTop ? box : next));
    };
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    element.addEventListener("scroll", measure, { passive: true });
    measure();
    return () => {
      observer.disconnect();
      element.removeEventListener("scroll", measure);
    };
  }, []);
  return [view, box];
}

/** The floor's cells, with only the rows in and near the view drawn. A hidden tab measures no height
 * and counts on the window's. */
function Floor({ tables, selectedId, onOpen }: { tables: FloorTable[]; selectedId?: string; onOpen: (t: FloorTable) => void }) {
  const [view, box] = useViewBox();
  const columns = floorColumns(box.width);
  const size = floorSize(tables.length, columns, box.width);
  const { first, end } = rowsInView(tables.length, box.scrollTop, box.height || window.innerHeight, columns, box.width);
  const offset = first * columns;
  return (
    <div ref={view} className="min-h-0 flex-1 overflow-auto">
      <div
        data-floor
        data-floor-tables={tables.length}
        className="relative bg-[radial-gradient(circle,rgb(148_163_184/0.35)_1px,transparent_1px)] [background-size:24px_24px]"
        style={{ width: size.width, height: size.height }}
      >
        {tables.slice(offset, end * columns).map((table, i) => (
          <FloorTile key={table.id} table={table} position={cellPosition(offset + i, columns, box.width)} selected={table.id === selectedId} onOpen={onOpen} />
        ))}
      </div>
    </div>
  );
}

/** The restaurant floor: every table by status, live, with the chosen table's panel beside it. */
export default function FloorPage({ isActive }: TabPageProps) {
  const { t } = useI18n();
  const { merchant } = useMerchant();
  const merchantId = merchant?.id;
  const { tables, isLoading, refetch } = useTables(merchantId);
  const readyTables = useReadyTables(merchantId);
  const loaded = useFirstLoadGate({ enabled: Boolean(merchantId), isLoading, resetKey: merchantId });
  const [section, setSection] = useState("");
  const [selectedId, setSelectedId] = useState<string | null>(null);
  // A change the panel made here, shown until the table's live row moves on.
  const [made, setMade] = useState<{ table: FloorTable; basis: string | undefined } | null>(null);
  const now = useNow();
  // One handler for every tile, so a memoised tile redraws only when its own table changes.
  const openTable = useCallback((table: FloorTable) => {
    setSelectedId(table.id);
    setMade(null);
  }, []);

  const refresh = async () => {
    if (!merchantId) return;
    try {
      await refetch(true);
      toastStore.show(t("tables.refreshed"), "success");
    } catch {
      toastStore.show(t("tables.failed_refresh"), "error");
    }
  };
  const refreshRef = useRef(refresh);
  refreshRef.current = refresh;
  const headerActions = useMemo(() => <HeaderActions onRefresh={() => void refreshRef.current()} />, []);
  useHeader({ title: t("tables.title"), showBack: false, rightContent: headerActions }, isActive);

  const sections = useMemo(() => sectionsOf(tables), [tables]);
  // A reload that names its tables keeps the other rows' objects, and so does their view here.
  const views = useRef(new WeakMap<TableView, FloorTable>());
  const shown: FloorTable[] = useStableRows(
    useMemo(
      () =>
        tables
          .filter((table) => !section || table.local === section)
          .map((table) => {
            const duration = shownStatus(table) === "ACTIVE" && table.session?.started_at ? sessionDuration(table.session.started_at, now) : undefined;
            const ready = readyTables.has(table.id);
            const known = views.current.get(table);
            if (known && known.duration === duration && !!known.ready === ready) return known;
            const view = { ...table, duration, ready };
            views.current.set(table, view);
            return view;
          }),
      [tables, section, now, readyTables],
    ),
  );

  const live = shown.find((table) => table.id === selectedId) ?? null;
  const selected = made && live && made.table.id === live.id && made.basis === live.updated_at ? made.table : live;

  if (!merchantId || !loaded) return <LoadingBlock message={t("tables.loading")} className="h-full" />;
  if (tables.length === 0) {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-3 p-8 text-center">
        <div className="grid size-16 place-items-center rounded-2xl bg-slate-100 text-slate-400 dark:bg-slate-800">
          <Table2 className="size-8" />
        </div>
        <h2 className="text-lg font-semibold">{t("tables.no_tables")}</h2>
        <p className="max-w-xs text-sm text-slate-500 dark:text-slate-400">{t("tables.no_tables_desc")}</p>
        <Link to="/table-manage" data-add-first-tables className="inline-flex h-10 items-center gap-2 rounded-xl bg-blue-600 px-4 text-sm font-semibold text-white hover:bg-blue-700">
          <Plus className="size-4" />
          {t("tables.add_first_tables")}
        </Link>
      </div>
    );
  }
  return (
    <div className="flex h-full min-h-0">
      <div className="flex min-w-0 flex-1 flex-col">
        <div className="flex flex-wrap items-center justify-between gap-3 border-b border-slate-200 px-6 py-3 dark:border-slate-800">
          <SectionSwitch sections={sections} chosen={section} onChoose={setSection} />
          <Legend tables={shown} />
        </div>
        <Floor tables={shown} selectedId={selected?.id} onOpen={openTable} />
      </div>
      {selected && (
        <FloorPanel
          key={selected.id}
          table={selected}
          tables={tables}
          merchant={merchant}
          onMoved={setSelectedId}
          onClose={() => setSelectedId(null)}
          onChange={(changed) => live && changed.id === live.id && setMade({ table: changed, basis: live.updated_at })}
        />
      )}
    </div>
  );
}
