import type { PosTable, TableView } from "../../data";
import { shownStatus, TABLE_STATUSES } from "./status";

export const FLOOR_COLUMNS = 4;
const CELL = { width: 240, height: 220 };
const ORIGIN = 40;
/** Narrower windows keep their margin smaller so that as many columns as possible fit. */
const NARROW_ORIGIN = 16;

/** Columns of the floor in a view this wide: up to four, as many whole cells as fit, at least one. */
export function floorColumns(viewWidth: number): number {
  if (!(viewWidth > 0)) return FLOOR_COLUMNS;
  return Math.max(1, Math.min(FLOOR_COLUMNS, Math.floor((viewWidth - 2 * NARROW_ORIGIN) / CELL.width)));
}

const originFor = (columns: number, viewWidth: number) =>
  viewWidth > 0 && viewWidth < ORIGIN * 2 + columns * CELL.width ? NARROW_ORIGIN : ORIGIN;

const positions = new Map<string, Readonly<{ left: number; top: number }>>();

/** Top left corner of the i-th table's cell on the floor; the same object for the same cell, so a
 * memoised tile that stays in its cell does not redraw. */
export const cellPosition = (i: number, columns = FLOOR_COLUMNS, viewWidth = 0): Readonly<{ left: number; top: number }> => {
  const origin = originFor(columns, viewWidth);
  const key = `${columns}:${origin}:${i}`;
  let at = positions.get(key);
  if (!at) {
    at = Object.freeze({ left: origin + (i % columns) * CELL.width, top: origin + Math.floor(i / columns) * CELL.height });
    positions.set(key, at);
  }
  return at;
};

/** Floor size for n tables: large enough for every cell, never under 600 high nor wider than needed. */
export function floorSize(n: number, columns = FLOOR_COLUMNS, viewWidth = 0): { width: number; height: number } {
  const origin = originFor(columns, viewWidth);
  const rows = Math.ceil(n / columns);
  const width = origin * 2 + columns * CELL.width;
  return { width: viewWidth > 0 ? width : Math.max(800, width), height: Math.max(600, origin * 2 + rows * CELL.height) };
}

/**
 * The rows of cells to draw for a view scrolled to `scrollTop` and `viewHeight` high, as [first, end):
 * those in view and one view's height more above and below, so that a scroll seldom shows an empty
 * cell. A floor of a thousand tables then draws a few dozen tiles, and mounting it stays cheap.
 */
export function rowsInView(n: number, scrollTop: number, viewHeight: number, columns = FLOOR_COLUMNS, viewWidth = 0): { first: number; end: number } {
  const origin = originFor(columns, viewWidth);
  const rows = Math.ceil(n / columns);
  const first = Math.max(0, Math.floor((scrollTop - viewHeight - origin) / CELL.height));
  const end = Math.min(rows, Math.ceil((scrollTop + 2 * viewHeight - origin) / CELL.height));
  return { first: Math.min(first, end), end };
}

/** The distinct named sections, sorted as text. */
export const sectionsOf = (tables: readonly PosTable[]): string[] =>
  [...new Set(tables.map((t) => String(t.local ?? "")).filter((s) => s !== ""))].sort();

/** How many tables have each status, every status listed (none at zero left out). */
export function legendCounts(tables: readonly TableView[]): { status: string; count: number }[] {
  return TABLE_STATUSES.map((status) => ({ status, count: tables.filter((t) => shownStatus(t) === status).length }));
}
