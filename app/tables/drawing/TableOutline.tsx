import type { ReactNode } from "react";
import { cx } from "../../core";
import { chairsFor, SHAPE_SIZES, type TableShape } from "../model/shapes";

const OUTLINE_RADIUS: Record<TableShape, string> = {
  square: "rounded-[18%]",
  round: "rounded-full",
  rectangle: "rounded-[14%/21%]",
  bar: "rounded-[12%/30%]",
};

export interface TableOutlineProps {
  shape: TableShape;
  capacity: number | null | undefined;
  /** Width of the drawing in px; the natural size scales to it. */
  width: number;
  outlineClass: string;
  chairClass?: string;
  children?: ReactNode;
}

/** A table's outline at a given width with its chairs around it, scaled from the shape's natural size. */
export function TableOutline({ shape, capacity, width, outlineClass, chairClass, children }: TableOutlineProps) {
  const natural = SHAPE_SIZES[shape];
  const scale = width / natural.width;
  return (
    <div className="relative" style={{ width, height: Math.round(natural.height * scale) }}>
      {chairsFor(shape, capacity).map((chair, i) => (
        <span
          key={i}
          data-chair
          className={cx("absolute rounded-full", chairClass ?? "bg-slate-300 dark:bg-slate-600")}
          style={{
            width: chair.width * scale,
            height: chair.height * scale,
            left: (chair.x - chair.width / 2) * scale,
            top: (chair.y - chair.height / 2) * scale,
            transform: `rotate(${chair.rotate}deg)`,
          }}
        />
      ))}
      <div className={cx("absolute inset-0 border-2", OUTLINE_RADIUS[shape], outlineClass)}>{children}</div>
    </div>
  );
}
