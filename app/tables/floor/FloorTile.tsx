import { memo } from "react";
import { CalendarDays, Clock, ConciergeBell, User } from "lucide-react";
import { cx, useI18n } from "../../core";
import type { TableView } from "../../data";
import { TableOutline } from "../drawing/TableOutline";
import { StatusChip } from "../drawing/StatusChip";
import { SHAPE_SIZES, tableShape } from "../model/shapes";
import { shownStatus, tableStatusStyle, TONE_CLASSES } from "../model/status";

const TILE_WIDTH = 160;

export interface FloorTable extends TableView {
  duration?: string;
  /** The kitchen bumped food for this table that staff have not served yet. */
  ready?: boolean;
}

/** The tile's chip: how long an occupied table has sat, else the status as every table view names it. */
function TileChip({ status, duration }: { status: string; duration?: string }) {
  const { t } = useI18n();
  const style = tableStatusStyle(status);
  if (status === "ACTIVE") {
    return (
      <StatusChip tone={style.tone}>
        <Clock className="size-3" />
        {duration || t("home.active")}
      </StatusChip>
    );
  }
  return (
    <StatusChip tone={style.tone}>
      {status === "RESERVED" && <CalendarDays className="size-3" />}
      {t(style.labelKey)}
    </StatusChip>
  );
}

function ReadyMarker() {
  const { t } = useI18n();
  return (
    <span data-ready-marker className="absolute top-1.5 z-10 inline-flex items-center gap-1 rounded-full border border-amber-300 bg-amber-50 px-2 py-0.5 text-[10px] font-semibold text-amber-800 dark:border-amber-500/40 dark:bg-amber-500/15 dark:text-amber-200">
      <ConciergeBell className="size-3" />
      {t("orders.ready_to_serve")}
    </span>
  );
}

/** One table on the floor: its outline in the status colour, chairs, number, chip and seats. No blurred
 * shadows: without a GPU they are redrawn for every tile on each repaint of the floor. Memoised: a
 * change to one table redraws its tile alone, and drawn tiles out of view skip layout and paint. */
export const FloorTile = memo(function FloorTile({ table, position, selected, onOpen }: {
  table: FloorTable;
  position: Readonly<{ left: number; top: number }>;
  selected: boolean;
  onOpen: (table: FloorTable) => void;
}) {
  const shape = tableShape(table.table_shape);
  const status = shownStatus(table);
  const tone = tableStatusStyle(status).tone;
  const natural = SHAPE_SIZES[shape];
  const height = Math.round((natural.height * TILE_WIDTH) / natural.width);
  const small = height < 80;
  return (
    <button
      type="button"
      data-table-tile={table.table_number}
      data-status={status}
      data-ready={table.ready || undefined}
      onClick={() => onOpen({ ...table })}
      className="absolute grid place-items-center rounded-2xl [content-visibility:auto] focus-visible:outline-2 focus-visible:outline-blue-500"
      style={{ left: position.left + (240 - TILE_WIDTH) / 2, top: position.top + (220 - height) / 2, width: TILE_WIDTH, height }}
    >
      {table.ready && <ReadyMarker />}
      <TableOutline
        shape={shape}
        capacity={table.capacity}
        width={TILE_WIDTH}
        outlineClass={cx(
          "bg-white dark:bg-slate-900",
          TONE_CLASSES[tone].border,
          status === "ACTIVE" && "ring-4 ring-blue-500/15",
          selected && "outline-2 outline-offset-4 outline-blue-400",
        )}
      >
        <div className="flex h-full flex-col items-center justify-center gap-1 px-2 text-center">
          <span className={cx("leading-none font-bold text-slate-800 dark:text-slate-100", small ? "text-base" : "text-xl")}>
            {table.table_number}
          </span>
          <TileChip status={status} duration={table.duration} />
          {table.capacity && !small ? (
            <span className="absolute bottom-2 inline-flex items-center gap-0.5 text-[11px] text-slate-400">
              <User className="size-3" />
              {table.capacity}
            </span>
          ) : null}
        </div>
      </TableOutline>
    </button>
  );
});
