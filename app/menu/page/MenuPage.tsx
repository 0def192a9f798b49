import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { Plus, RefreshCw, SearchX } from "lucide-react";
import { useLocation, useNavigate } from "react-router";
import { Button, cx, useCurrencySymbol, LoadingBlock, toastStore, useHeader, useI18n, type TabPageProps } from "../../core";
import { api, forceSyncBaseData, forceSyncOperationalData, invalidate, storeCourses, useCategories, useFirstLoadGate, useItems, useMerchant, useTables, type Category, type Item, type ItemDetail } from "../../data";
import { checkoutOffered, checkoutPath } from "../../orders";
import { printOwedKitchenOrder } from "../../printing";
import { orderCart } from "../order/cart";
import { detailGroups } from "../order/itemDetails";
import { lineKey, unitPrice, type CartModifier } from "../../../shared/menu/lines";
import { cartTotals } from "../order/totals";
import { defaultCourseId } from "../order/lineCourse";
import { CartPanel, type CartCourses, type SubmitMode } from "./CartPanel";
import { ALL, CategoryRail } from "./CategoryRail";
import { CustomizeDialog } from "./CustomizeDialog";
import { ItemGrid, listedAsCustomizable } from "./ItemGrid";
import { submitOrder } from "./submitOrder";
import { TablePicker } from "./TablePicker";
import { useOrderCart } from "./useOrderCart";
import { useLiveDetail, usePricedLines } from "./useItemDetails";

const sortOrder = (c: { sort_order?: number | null }) => Number(c.sort_order ?? 0) || 0;

/** A table id handed over by the floor or the table panel: navigation state first, then the address. */
function useHandedTableId(): string {
  const location = useLocation();
  const fromState = (location.state as { tableId?: unknown } | null)?.tableId;
  if (typeof fromState === "string" && fromState.trim()) return fromState.trim();
  const query = new URLSearchParams(location.search);
  return (query.get("tableId") ?? query.get("table") ?? query.get("t") ?? "").trim();
}

function visibleItems(items: Item[], category: string, search: string): Item[] {
  const query = search.trim().toLowerCase();
  return items.filter((item) =>
    (category === ALL || item.category_id === category) &&
    (!query || String(item.default_name ?? "").toLowerCase().includes(query) || String(item.default_description ?? "").toLowerCase().includes(query)));
}

function useCartCourses(merchant: Parameters<typeof storeCourses>[0], items: readonly Item[], categories: readonly Category[]): CartCourses {
  return useMemo(() => {
    const list = storeCourses(merchant);
    const byItem = new Map(items.map((item) => [item.id, item]));
    const byCategory = new Map(categories.map((c) => [c.id, c]));
    return {
      list,
      defaultOf: (itemId) => {
        const item = byItem.get(itemId);
        return defaultCourseId(item, item?.category_id ? byCategory.get(item.category_id) : undefined, list);
      },
    };
  }, [merchant, items, categories]);
}

function SyncButton({ merchantId }: { merchantId: string | null }) {
  const { t } = useI18n();
  const [syncing, setSyncing] = useState(false);
  const sync = async () => {
    if (!merchantId || syncing) return;
    setSyncing(true);
    try {
      await forceSyncBaseData(merchantId, { fullRefresh: true });
      toastStore.show(t("menu.synced_from_server"), "success");
    } catch {
      toastStore.show(t("menu.failed_sync"), "error");
    } finally {
      setSyncing(false);
    }
  };
  return (
    <button
      type="button"
      data-testid="menu-sync"
      title={t("menu.sync_menu_from_server")}
      aria-label={t("menu.sync_menu")}
      disabled={syncing}
      onClick={() => void sync()}
      className="grid size-9 place-items-center rounded-lg text-slate-600 hover:bg-slate-100 disabled:opacity-50 dark:text-slate-300 dark:hover:bg-slate-800"
    >
      <RefreshCw className={cx("size-4.5", syncing && "animate-spin")} />
    </button>
  );
}

/** Staff take a table's order: categories, items with their options, and the cart. */
export default function MenuPage({ isActive = true, searchQuery = "" }: Partial<TabPageProps>) {
  const { t } = useI18n();
  const navigate = useNavigate();
  const { merchant } = useMerchant();
  const merchantId = merchant?.id ?? null;
  const { categories, isLoading: categoriesLoading } = useCategories(merchantId);
  const { items, isLoading: itemsLoading } = useItems(merchantId);
  const { tables } = useTables(merchantId);
  const cart = useOrderCart();
  const ready = useFirstLoadGate({ enabled: !!merchantId, isLoading: categoriesLoading || itemsLoading, resetKey: merchantId });
  const symbol = useCurrencySymbol();
  const [category, setCategory] = useState(ALL);
  const [page, setPage] = useState(1);
  const [customizing, setCustomizing] = useState<ItemDetail | null>(null);
  const [customizable, setCustomizable] = useState<ReadonlySet<string>>(new Set());
  const [picking, setPicking] = useState(false);
  const [submitting, setSubmitting] = useState(false);
  const running = useRef(false);
  // The open dialog follows the store too: a group removed meanwhile is no longer offered.
  const liveCustomizing = useLiveDetail(customizing?.id ?? null);
  const lines = usePricedLines(cart.lines);
  const courses = useCartCourses(merchant, items, categories);

  useEffect(() => {
    if (merchantId) orderCart.bindStore(merchantId);
  }, [merchantId]);
  const handedTable = useHandedTableId();
  useEffect(() => {
    if (handedTable && handedTable !== orderCart.getState().selectedTableId) orderCart.setSelectedTableId(handedTable);
  }, [handedTable]);
  useEffect(() => setPage(1), [category, searchQuery]);

  const sortedCategories = useMemo(() => [...categories].sort((a, b) => sortOrder(a) - sortOrder(b)), [categories]);
  const shown = useMemo(() => visibleItems(items, category, searchQuery), [items, category, searchQuery]);
  const chosenCategory = sortedCategories.find((c) => c.id === category);
  const count = String(shown.length);
  const title = category === ALL
    ? t("menu.all_items_count").replace("{n}", count)
    : t("menu.category_count").replace("{name}", chosenCategory?.default_name || t("menu.items_fallback")).replace("{n}", count);
  const rightContent = useMemo(() => <SyncButton merchantId={merchantId} />, [merchantId]);
  useHeader({ title, showBack: false, rightContent }, isActive);

  const totals = useMemo(() => cartTotals(lines, merchant?.taxes), [lines, merchant?.taxes]);
  const table = tables.find((tb) => tb.id === cart.selectedTableId);
  const isCustomizable = useCallback((item: Item) => listedAsCustomizable(item) || customizable.has(item.id), [customizable]);

  const addLine = useCallback((item: ItemDetail, modifiers: CartModifier[]) => {
    if (merchantId) orderCart.bindStore(merchantId);
    orderCart.addItem({
      key: lineKey(item.id, modifiers),
      item_id: item.id,
      name: item.default_name || t("menu.item_fallback"),
      unit_price: unitPrice(item.base_price, modifiers),
      image_url: item.image_large_url || null,
      ...(modifiers.length ? { modifiers } : {}),
    });
  }, [merchantId, t]);

  const onAdd = useCallback(async (item: Item) => {
    if (item.is_available === false) return;
    const detail = await api.getLocalItemDetail(item.id);
    if (!detail) {
      toastStore.show(t("menu.item_details_unavailable").replace("{name}", item.default_name || t("menu.item_fallback")), "error");
      return;
    }
    const groups = detailGroups(detail);
    if (groups.length === 0) return addLine(detail, []);
    setCustomizable((prev) => (prev.has(item.id) ? prev : new Set(prev).add(item.id)));
    setCustomizing(detail);
  }, [addLine, t]);
  const addItem = useCallback((item: Item) => void onAdd(item), [onAdd]);

  const submit = async (mode: SubmitMode) => {
    if (running.current || !merchantId) {
      if (!merchantId) toastStore.show(t("menu.failed_create_order"), "error");
      return;
    }
    running.current = true;
    setSubmitting(true);
    try {
      await submitOrder(mode, {
        cart: orderCart,
        lines,
        courses: courses.list,
        merchantId,
        t,
        toast: (message, type) => toastStore.show(message, type),
        createOrder: (params) => api.merchantCreateOrder(params),
        printOwedKitchenOrder,
        // The order stands; the lists catch up on the next pull when this one cannot run.
        refreshOrders: (id) => forceSyncOperationalData(id).catch(() => undefined),
        refreshMenu: (id) => forceSyncBaseData(id),
        announce: () => {
          window.dispatchEvent(new Event("merchantCreateOrder"));
          invalidate("home-stats");
        },
        navigate: (path) => navigate(path),
        checkoutPath,
      });
    } finally {
      running.current = false;
      setSubmitting(false);
    }
  };

  return (
    <div data-testid="menu-page" className="flex h-full min-h-0">
      <CategoryRail categories={sortedCategories} chosen={category} onChoose={setCategory} />
      <div className="min-w-0 flex-1 overflow-y-auto bg-slate-50 p-4 dark:bg-slate-950">
        {!ready ? (
          <LoadingBlock message={t("menu.loading_menu")} />
        ) : shown.length === 0 ? (
          <div className="flex flex-col items-center gap-2 py-16 text-slate-500 dark:text-slate-400">
            <SearchX className="size-8" />
            <p className="font-medium">{t("common.no_items")}</p>
            {items.length === 0 && (
              <Button data-add-first-items onClick={() => navigate("/item-manage")}>
                <Plus className="size-4" />
                {t("menu.add_first_items")}
              </Button>
            )}
          </div>
        ) : (
          <ItemGrid items={shown} page={page} onPage={setPage} isCustomizable={isCustomizable} symbol={symbol} onAdd={addItem} />
        )}
      </div>
      <CartPanel
        cart={cart}
        lines={lines}
        totals={totals}
        symbol={symbol}
        table={table}
        onPickTable={() => setPicking(true)}
        submitting={submitting}
        payOffered={checkoutOffered()}
        onSubmit={(mode) => void submit(mode)}
        courses={courses}
      />
      <CustomizeDialog
        customizing={customizing}
        live={liveCustomizing}
        symbol={symbol}
        onClose={() => setCustomizing(null)}
        onAdd={(item, modifiers) => {
          addLine(item, modifiers);
          setCustomizing(null);
        }}
      />
      <TablePicker
        open={picking}
        tables={tables}
        selectedId={cart.selectedTableId}
        onClose={() => setPicking(false)}
        onChoose={(id) => {
          orderCart.setSelectedTableId(id);
          setPicking(false);
        }}
      />
    </div>
  );
}
