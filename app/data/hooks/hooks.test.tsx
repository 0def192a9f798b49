// @vitest-environment jsdom
import type { ReactNode } from "react";
import { act, renderHook, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { FakeBackend } from "../testing/fakeBackend";
import { freshDb } from "../testing/localDb";
import type { OfflineDatabase } from "../store/db";
import { useCategories, usePrinters } from "./listHooks";
import { ListsShown } from "./listsShown";
import { useFirstLoadGate, useOrders, useTables } from "./reloadHooks";

let db: OfflineDatabase;
let backend: FakeBackend;

beforeEach(() => {
  db = freshDb();
  backend = new FakeBackend().install();
  window.__offlineReadyState = { ready: true, timedOut: false, error: null };
});

describe("live local queries", () => {
  it("show a merge without any user action, and recover an empty list once from the backend", async () => {
    backend.tables.categories = [{ id: "remote", merchant_id: "m", sort_order: 1, updated_at: "2026-03-14T10:00:00Z" }];
    const { result } = renderHook(() => useCategories("m"));
    await waitFor(() => expect(result.current.categories.map((c) => c.id)).toEqual(["remote"]));
    expect(backend.queries("categories").length).toBeGreaterThan(0);

    await act(() => db.categories.put({ id: "first", merchant_id: "m", sort_order: 0 }));
    await waitFor(() => expect(result.current.categories.map((c) => c.id)).toEqual(["first", "remote"]));
    await act(() => db.categories.update("remote", { is_active: false }));
    await waitFor(() => expect(result.current.categories.map((c) => c.id)).toEqual(["first"]));
  });

  it("wait for the boot before reading, and never read as loaded before their first answer", async () => {
    window.__offlineReadyState = { ready: false, timedOut: false, error: null };
    await db.categories.put({ id: "c", merchant_id: "m" });
    const renders: string[] = [];
    const { result } = renderHook(() => {
      const hook = useCategories("m");
      renders.push(`${hook.isLoading ? "loading" : "loaded"} ${hook.categories.length}`);
      return hook;
    });
    await new Promise((r) => setTimeout(r, 50));
    expect(result.current).toMatchObject({ categories: [], isLoading: true });
    act(() => {
      window.__offlineReadyState = { ready: true, timedOut: false, error: null };
      window.dispatchEvent(new Event("offline-ready"));
    });
    await waitFor(() => expect(result.current.categories).toHaveLength(1));
    expect(renders).not.toContain("loaded 0");
  });
});

describe("orders hook", () => {
  it("pages by the page size, skips orders already listed and reloads on the invalidation event", async () => {
    await db.orders.bulkPut(
      Array.from({ length: 5 }, (_, i) => ({ id: `o${i}`, merchant_id: "m", status: "PENDING", created_at: `2026-03-14T10:00:0${i}Z` })),
    );
    const { result } = renderHook(() => useOrders("m", { limit: 2 }));
    await waitFor(() => expect(result.current.orders.map((o) => o.id)).toEqual(["o4", "o3"]));
    expect(result.current.hasNextPage).toBe(true);
    await act(() => result.current.fetchNextPage());
    await act(() => result.current.fetchNextPage());
    expect(result.current.orders.map((o) => o.id)).toEqual(["o4", "o3", "o2", "o1", "o0"]);
    expect(result.current.hasNextPage).toBe(false);

    await act(() => db.orders.put({ id: "o9", merchant_id: "m", status: "PENDING", created_at: "2026-03-14T11:00:00Z" }));
    act(() => void window.dispatchEvent(new Event("invalidate-orders")));
    await waitFor(() => expect(result.current.orders.map((o) => o.id)).toEqual(["o9", "o4"]));
  });
  it("shows a new order during a rush of invalidations, not only once the rush is over", async () => {
    const { result } = renderHook(() => useOrders("m"));
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    let rushing = true;
    const rush = (async () => {
      while (rushing) {
        window.dispatchEvent(new Event("invalidate-orders"));
        await new Promise((r) => setImmediate(r));
      }
    })();
    try {
      await act(() => db.orders.put({ id: "new", merchant_id: "m", status: "PENDING", created_at: "2026-03-14T12:00:00Z" }));
      await waitFor(() => expect(result.current.orders.map((o) => o.id)).toContain("new"));
    } finally {
      rushing = false;
      await rush;
    }
  });
  it("puts off reloads while hidden, and catches up when shown", async () => {
    let shown = false;
    const wrapper = ({ children }: { children: ReactNode }) => <ListsShown.Provider value={shown}>{children}</ListsShown.Provider>;
    const { result, rerender } = renderHook(() => useOrders("m"), { wrapper });
    await waitFor(() => expect(result.current.isLoading).toBe(false));
    await act(() => db.orders.put({ id: "late", merchant_id: "m", status: "PENDING", created_at: "2026-03-14T12:00:00Z" }));
    act(() => {
      for (let n = 0; n < 5; n++) window.dispatchEvent(new Event("invalidate-orders"));
    });
    await new Promise((r) => setTimeout(r, 50));
    expect(result.current.orders).toEqual([]);

    shown = true;
    rerender();
    await waitFor(() => expect(result.current.orders.map((o) => o.id)).toEqual(["late"]));
  });
});

describe("forced refreshes", () => {
  it.each<[string, () => { refetch: (force?: boolean) => Promise<unknown> }]>([
    ["the floor's tables", () => useTables("m")],
    ["the orders", () => useOrders("m")],
    ["the printers", () => usePrinters("m")],
    ["the categories", () => useCategories("m")],
  ])("of %s fail when the pull fails, so no success is claimed", async (_case, hook) => {
    const { result } = renderHook(hook);
    backend.failWhen = () => 503;
    await expect(act(() => result.current.refetch(true))).rejects.toThrow();
    backend.failWhen = null;
    await expect(act(() => result.current.refetch(true))).resolves.not.toThrow();
  });
});

describe("tables hook", () => {
  const table = (id: string, table_number: string, status = "AVAILABLE") => ({ id, merchant_id: "m", table_number, status });
  const shown = (tables: { id: string; status?: string | null }[]) => tables.map((t) => `${t.id} ${t.status}`);

  it("re-reads only the tables an invalidation names, and all of them when it names none", async () => {
    await db.posTables.bulkPut([table("a", "T1"), table("b", "T2"), table("c", "T3")]);
    const { result } = renderHook(() => useTables("m"));
    await waitFor(() => expect(shown(result.current.tables)).toEqual(["a AVAILABLE", "b AVAILABLE", "c AVAILABLE"]));
    const untouched = result.current.tables[0];
    const wholeReads = vi.spyOn(db.posTables, "where");

    await db.posTables.bulkPut([table("b", "T2", "RESERVED"), table("c", "T3", "ACTIVE")]);
    act(() => void window.dispatchEvent(new CustomEvent("invalidate-tables", { detail: { ids: ["b"] } })));
    await waitFor(() => expect(shown(result.current.tables)).toEqual(["a AVAILABLE", "b RESERVED", "c AVAILABLE"]));
    expect(result.current.tables[0]).toBe(untouched);
    expect(wholeReads).not.toHaveBeenCalled();

    await db.posTables.delete("a");
    act(() => void window.dispatchEvent(new CustomEvent("invalidate-tables", { detail: { ids: ["a"] } })));
    await waitFor(() => expect(shown(result.current.tables)).toEqual(["b RESERVED", "c AVAILABLE"]));

    act(() => void window.dispatchEvent(new Event("invalidate-tables")));
    await waitFor(() => expect(shown(result.current.tables)).toEqual(["b RESERVED", "c ACTIVE"]));
    expect(wholeReads).toHaveBeenCalled();
  });
});

describe("first-load gate", () => {
  it("opens on the first settled load, stays open through reloads and closes on a new key", () => {
    const { result, rerender } = renderHook((p: { enabled: boolean; isLoading: boolean; resetKey: string }) => useFirstLoadGate(p), {
      initialProps: { enabled: true, isLoading: true, resetKey: "a" },
    });
    expect(result.current).toBe(false);
    rerender({ enabled: true, isLoading: false, resetKey: "a" });
    expect(result.current).toBe(true);
    rerender({ enabled: true, isLoading: true, resetKey: "a" });
    expect(result.current).toBe(true);
    rerender({ enabled: true, isLoading: true, resetKey: "b" });
    expect(result.current).toBe(false);
    rerender({ enabled: false, isLoading: false, resetKey: "b" });
    expect(result.current).toBe(false);
  });
});

