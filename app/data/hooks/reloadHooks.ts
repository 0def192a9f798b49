import { useCallback, useContext, useEffect, useRef, useState } from "react";
import { MERCHANT_CHANGED_EVENT } from "../../core/config/currency";
import type { Merchant, Order } from "../store/records";
import { forceSyncBaseData, forceSyncOperationalData } from "../sync";
import { getHomeStats, type HomeStats } from "../service/homeStats";
import { getOrders } from "../service/orders";
import { ensureMerchantProfile } from "../service/session";
import { getTables, getTablesById, withRows, type TableView } from "../service/tables";
import { useWindowEvents } from "./events";
import { ListsShown } from "./listsShown";

/** Guards against answers of a superseded load arriving after a newer one. */
function useLatestLoad() {
  const generation = useRef(0);
  return useCallback(() => {
    const mine = ++generation.current;
    return () => mine === generation.current;
  }, []);
}

/** The ids an invalidation names, or null when it may concern any row. */
const idsOf = (event: Event): readonly string[] | null => {
  const ids = (event as CustomEvent<{ ids?: unknown } | undefined>).detail?.ids;
  return Array.isArray(ids) ? ids.map(String) : null;
};

/**
 * Reloads on each of the named events, one load at a time, with one more after it when any event came
 * meanwhile, started no sooner than `spacingMs` after the one before. Restarting on every event would
 * let a rush supersede each load before it lands, and the list would show nothing new until it ended.
 * While the list is hidden, events only mark it stale, and it reloads once when shown. `load` is told
 * the ids of the rows that changed since the last load when every event named its rows, else nothing.
 */
function useReloadOn(names: readonly string[], load: (changed?: ReadonlySet<string>) => Promise<unknown>, spacingMs = 0): void {
  const shown = useContext(ListsShown);
  const flight = useRef({ running: false, again: false, stale: false, shown, changed: new Set<string>() as Set<string> | null });
  flight.current.shown = shown;
  const latest = useRef(load);
  latest.current = load;
  const run = useCallback(() => {
    const f = flight.current;
    if (!f.shown) {
      f.stale = true;
      return;
    }
    if (f.running) {
      f.again = true;
      return;
    }
    f.running = true;
    void (async () => {
      do {
        f.again = false;
        const started = Date.now();
        const changed = f.changed;
        f.changed = new Set();
        await latest.current(changed ?? undefined).catch((err: unknown) => console.error("[Data] list reload failed:", err));
        const wait = started + spacingMs - Date.now();
        if (f.again && wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
      } while (f.again);
      f.running = false;
    })();
  }, [spacingMs]);
  const note = useCallback((event: Event) => {
    const f = flight.current;
    const ids = idsOf(event);
    if (ids && f.changed) for (const id of ids) f.changed.add(id);
    else f.changed = null;
    run();
  }, [run]);
  useWindowEvents(names, note);
  useEffect(() => {
    if (!shown || !flight.current.stale) return;
    flight.current.stale = false;
    run();
  }, [shown, run]);
}

export function useMerchant() {
  const [merchant, setMerchant] = useState<Merchant | null>(null);
  const [isLoading, setLoading] = useState(true);
  const [error, setError] = useState<unknown>(null);
  const begin = useLatestLoad();
  const refetch = useCallback(async () => {
    const current = begin();
    setLoading(true);
    try {
      const found = await ensureMerchantProfile();
      if (current()) setMerchant(found);
    } catch (err) {
      if (current()) setError(err);
    } finally {
      if (current()) setLoading(false);
    }
  }, [begin]);
  useEffect(() => void refetch(), [refetch]);
  // A saved or live settings change shows at once, without a loading state in between.
  const follow = useCallback(async () => {
    const current = begin();
    const found = await ensureMerchantProfile();
    if (current() && found) setMerchant(found);
  }, [begin]);
  useReloadOn([MERCHANT_CHANGED_EVENT], follow);
  return { merchant, isLoading, error, refetch };
}

const asShown = (t: TableView): TableView => ({ ...t, detailedStatus: t.status || "AVAILABLE" });

export function useTables(merchantId: string | null | undefined) {
  const [tables, setTables] = useState<TableView[]>([]);
  const [isLoading, setLoading] = useState(true);
  const [error, setError] = useState<unknown>(null);
  const begin = useLatestLoad();
  const load = useCallback(async (force = false) => {
    const current = begin();
    if (!merchantId) {
      setTables([]);
      setLoading(false);
      return;
    }
    setLoading(true);
    try {
      if (force) await forceSyncBaseData(merchantId, { fullRefresh: true });
      const rows = await getTables(merchantId, true);
      if (current()) setTables(rows.map(asShown));
    } catch (err) {
      if (current()) setError(err);
      // A refresh staff asked for reports its failure to them; background loads only keep it.
      if (force) throw err;
    } finally {
      if (current()) setLoading(false);
    }
  }, [merchantId, begin]);
  // A change the gateway reported names its table: re-reading that row alone keeps a change's cost
  // the same however many tables the floor has.
  const reloadRows = useCallback(async (ids: ReadonlySet<string>) => {
    if (!merchantId || ids.size === 0) return;
    const fresh = await getTablesById(merchantId, [...ids]);
    setTables((current) => withRows(current, fresh.map(asShown), ids));
  }, [merchantId]);
  useEffect(() => void load(), [load]);
  useReloadOn(["invalidate-tables"], (changed) => (changed ? reloadRows(changed) : load()));
  return { tables, isLoading, error, refetch: load };
}

const STATS_SPACING_MS = 1000;

export function useHomeStats(merchantId: string | null | undefined) {
  const [data, setData] = useState<HomeStats | null>(null);
  const [isLoading, setLoading] = useState(true);
  const begin = useLatestLoad();
  const refetch = useCallback(async () => {
    const current = begin();
    setLoading(true);
    const stats = await getHomeStats(merchantId);
    if (current()) {
      setData(stats);
      setLoading(false);
    }
  }, [merchantId, begin]);
  useEffect(() => void refetch(), [refetch]);
  // Counted on the server: during a rush a count a second old is fine, a query per event is not.
  useReloadOn(["invalidate-home-stats"], refetch, STATS_SPACING_MS);
  return { data, isLoading, refetch };
}

export interface UseOrdersOptions {
  status?: string | string[];
  limit?: number;
  includeItems?: boolean;
}

export function useOrders(merchantId: string | null | undefined, options: UseOrdersOptions = {}) {
  const { limit = 30, includeItems = true } = options;
  const statusKey = options.status === undefined ? "" : ([] as string[]).concat(options.status).join(",");
  const [orders, setOrders] = useState<Order[]>([]);
  const [page, setPage] = useState(0);
  const [hasNextPage, setHasNextPage] = useState(false);
  const [isLoading, setLoading] = useState(true);
  const [isFetchingNextPage, setFetchingNext] = useState(false);
  const begin = useLatestLoad();

  const fetchPage = useCallback(
    (n: number) => getOrders(merchantId, { status: statusKey ? statusKey.split(",") : undefined, limit, offset: n * limit }),
    [merchantId, statusKey, limit],
  );
  const shape = useCallback(
    (rows: Order[]) => (includeItems ? rows : rows.map(({ order_items: _items, ...o }) => o as Order)),
    [includeItems],
  );

  const reload = useCallback(async (force = false) => {
    const current = begin();
    setLoading(true);
    try {
      if (force && merchantId) await forceSyncOperationalData(merchantId, { fullRefresh: true });
    } finally {
      // A failed pull still shows what the local store holds; the caller reports the failure.
      const { data } = await fetchPage(0);
      if (current()) {
        const rows = data ?? [];
        setOrders(shape(rows));
        setPage(0);
        setHasNextPage(rows.length === limit);
        setLoading(false);
      }
    }
  }, [begin, fetchPage, shape, limit, merchantId]);

  const fetchNextPage = useCallback(async () => {
    if (!hasNextPage || isFetchingNextPage || isLoading) return;
    const current = begin();
    setFetchingNext(true);
    const { data } = await fetchPage(page + 1);
    if (!current()) return;
    const rows = data ?? [];
    setOrders((previous) => {
      const seen = new Set(previous.map((o) => o.id));
      return [...previous, ...shape(rows.filter((o) => !seen.has(o.id)))];
    });
    setPage(page + 1);
    setHasNextPage(rows.length === limit);
    setFetchingNext(false);
  }, [hasNextPage, isFetchingNextPage, isLoading, begin, fetchPage, page, shape, limit]);

  useEffect(() => void reload(), [reload]);
  useReloadOn(["invalidate-orders", "merchantCreateOrder"], () => reload());
  const refetch = useCallback((force = false) => reload(force), [reload]);
  return { orders, isLoading, isFetchingNextPage, hasNextPage, fetchNextPage, refetch };
}

/** False until the first settled load while enabled; stays true through reloads; resets with the key. */
export function useFirstLoadGate({ enabled, isLoading, resetKey }: { enabled: boolean; isLoading: boolean; resetKey?: unknown }) {
  const [state, setState] = useState({ key: resetKey, passed: false });
  let passed = state.key === resetKey ? state.passed : false;
  if (!enabled) passed = false;
  else if (!isLoading) passed = true;
  if (state.key !== resetKey || state.passed !== passed) setState({ key: resetKey, passed });
  return passed;
}
