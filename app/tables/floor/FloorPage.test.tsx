// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { loadInitialLanguage } from "../../core/i18n/i18n";
import type { TableView } from "../../data";

const floor = vi.hoisted(() => ({ tables: [] as TableView[], listeners: new Set<() => void>() }));
const drawn = vi.hoisted(() => ({ outlines: 0 }));

vi.mock("../../data", async () => {
  const { useSyncExternalStore } = await import("react");
  const subscribe = (listener: () => void) => {
    floor.listeners.add(listener);
    return () => floor.listeners.delete(listener);
  };
  return {
    useMerchant: () => ({ merchant: { id: "m1" }, isLoading: false }),
    useFirstLoadGate: () => true,
    useTables: () => ({ tables: useSyncExternalStore(subscribe, () => floor.tables), isLoading: false, refetch: vi.fn() }),
    useOrders: () => ({ orders: [] }),
    readyToServe: () => false,
  };
});
vi.mock("../drawing/TableOutline", async (original) => {
  const { TableOutline } = await original<typeof import("../drawing/TableOutline")>();
  return { TableOutline: (props: Parameters<typeof TableOutline>[0]) => (drawn.outlines++, TableOutline(props)) };
});
vi.mock("./FloorPanel", () => ({ FloorPanel: ({ table }: { table: TableView }) => <aside data-panel={table.table_number} /> }));

const { default: FloorPage } = await import("./FloorPage");

// Every reload reads each row anew, as the data layer does.
function reload(change: (table: TableView, i: number) => Partial<TableView> = () => ({})) {
  floor.tables = floor.tables.map((table, i) => ({ ...table, ...change(table, i) }));
  act(() => floor.listeners.forEach((listener) => listener()));
}

const table = (i: number): TableView =>
  ({ id: `t${i}`, merchant_id: "m1", table_number: `T${i}`, capacity: 4, status: "AVAILABLE", detailedStatus: "AVAILABLE" }) as TableView;

beforeAll(() => {
  // jsdom lays nothing out: the floor measures a width of 0 and keeps its full four columns.
  vi.stubGlobal("ResizeObserver", class { observe() {} disconnect() {} });
  return loadInitialLanguage();
});
afterEach(cleanup);

describe("floor view", () => {
  it("redraws only the tile of the table that changed, however large the floor", () => {
    floor.tables = Array.from({ length: 1000 }, (_, i) => table(i));
    render(<MemoryRouter><FloorPage isActive /></MemoryRouter>);
    // Nothing laid out: the view counts on the window's 768 px, so the rows in it and a view's more below.
    expect(document.querySelectorAll("[data-table-tile]")).toHaveLength(7 * 4);

    drawn.outlines = 0;
    reload((_, i) => (i === 7 ? { status: "RESERVED", detailedStatus: "RESERVED" } : {}));
    expect(drawn.outlines).toBe(1);
    expect(document.querySelector('[data-table-tile="T7"]')?.getAttribute("data-status")).toBe("RESERVED");

    drawn.outlines = 0;
    reload();
    expect(drawn.outlines).toBe(0);
  });

  it("draws the rows in and near its view as it scrolls, on a floor as tall as all its tables", () => {
    floor.tables = Array.from({ length: 1000 }, (_, i) => table(i));
    render(<MemoryRouter><FloorPage isActive /></MemoryRouter>);
    const view = document.querySelector<HTMLElement>("[data-floor]")!.parentElement!;
    Object.defineProperty(view, "clientHeight", { value: 660 });
    Object.defineProperty(view, "scrollTop", { value: 22_000 });
    fireEvent.scroll(view);
    // Row 99 tops the view; one view's height, three rows, more either side: rows 96 to 105.
    const tiles = [...document.querySelectorAll<HTMLElement>("[data-table-tile]")].map((tile) => tile.dataset.tableTile);
    expect(tiles).toHaveLength(40);
    expect([tiles[0], tiles.at(-1)]).toEqual(["T384", "T423"]);
    expect(document.querySelector<HTMLElement>("[data-floor]")!.style.height).toBe(`${80 + 250 * 220}px`);
  });

  it("opens a tile's table after the floor reloaded, and marks it alone as chosen", () => {
    floor.tables = Array.from({ length: 5 }, (_, i) => table(i));
    render(<MemoryRouter><FloorPage isActive /></MemoryRouter>);
    reload((_, i) => (i === 2 ? { capacity: 6 } : {}));
    drawn.outlines = 0;
    fireEvent.click(screen.getByText("T2"));
    expect(document.querySelector("[data-panel]")?.getAttribute("data-panel")).toBe("T2");
    expect(drawn.outlines).toBe(1);
  });
});
