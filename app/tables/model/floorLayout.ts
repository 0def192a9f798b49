import type { PosTable, TableView } from "../../data";
import { shownStatus } from "./status";

export const FLOOR_COLUMNS = 4;
const CELL = { width: 240, height: 220 };
const ORIGIN = 40;

const positions: Readonly<{ left: number; top: number }>[] = [];

/** Top left corner of the i-th table's cell on the floor; the same object for the same cell, so a
 * memoised tile that stays in its cell does not redraw. */
export const cellPosition = (i: number): Readonly<{ left: number; top: number }> =>
  (positions[i] ??= Object.freeze({
    left: ORIGIN + (i % FLOOR_COLUMNS) * CELL.width,
    top: ORIGIN + Math.floor(i / FLOOR_COLUMNS) * CELL.height,
  }));

/** Floor size for n tables: large enough for every cell, never under 800 x 600. */
export function floorSize(n: number): { width: number; height: number } {
  const rows = Math.ceil(n / FLOOR_COLUMNS);
  return { width: Math.max(800, ORIGIN * 2 + FLOOR_COLUMNS * CELL.width), height: Math.max(600, ORIGIN * 2 + rows * CELL.height) };
}

/** The distinct named sections, sorted as text. */
export const sectionsOf = (tables: readonly PosTable[]): string[] =>
  [...new Set(tables.map((t) => String(t.local ?? "")).filter((s) => s !== ""))].sort();

export function legendCounts(tables: readonly TableView[]): { available: number; occupied: number; reserved: number } {
  const count = (status: string) => tables.filter((t) => shownStatus(t) === status).length;
  return { available: count("AVAILABLE"), occupied: count("ACTIVE"), reserved: count("BILL_REQUESTED") };
}
