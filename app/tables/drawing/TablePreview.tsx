import { SHAPE_SIZES, tableShape } from "../model/shapes";
import { TableOutline } from "./TableOutline";

export interface TablePreviewProps {
  shape: unknown;
  capacity: number | null | undefined;
  /** Longer side of the drawing, in px. */
  size?: number;
  occupied?: boolean;
}

/** A small picture of a table with its chairs; an occupied one is blue with a pulsing dot. */
export function TablePreview({ shape, capacity, size = 80, occupied = false }: TablePreviewProps) {
  const kind = tableShape(shape);
  const natural = SHAPE_SIZES[kind];
  const width = (size * natural.width) / Math.max(natural.width, natural.height);
  // Chairs stand outside the outline: leave them room inside the given size.
  const drawn = width * 0.72;
  return (
    <div className="grid place-items-center" style={{ width: size, height: size }} data-occupied={occupied || undefined}>
      <TableOutline
        shape={kind}
        capacity={capacity}
        width={drawn}
        outlineClass={occupied ? "border-blue-500 bg-blue-50 dark:bg-blue-500/20" : "border-slate-300 bg-slate-100 dark:border-slate-600 dark:bg-slate-800"}
        chairClass={occupied ? "bg-blue-300 dark:bg-blue-500/60" : undefined}
      >
        {occupied && (
          <span className="absolute -top-1 -right-1 flex size-2.5">
            <span className="absolute inline-flex size-full animate-ping rounded-full bg-blue-400 opacity-75" />
            <span className="relative inline-flex size-2.5 rounded-full bg-blue-500" />
          </span>
        )}
      </TableOutline>
    </div>
  );
}
