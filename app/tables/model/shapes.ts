/** Table outlines and the chairs drawn around them, in the natural drawing size of each shape. */
export type TableShape = "square" | "round" | "rectangle" | "bar";

export interface ShapeSize {
  width: number;
  height: number;
}

export const SHAPE_SIZES: Record<TableShape, ShapeSize> = {
  square: { width: 160, height: 160 },
  round: { width: 160, height: 160 },
  rectangle: { width: 256, height: 170 },
  bar: { width: 256, height: 100 },
};

export const SHAPES: readonly TableShape[] = ["square", "round", "rectangle", "bar"];

export const tableShape = (value: unknown): TableShape =>
  SHAPES.includes(value as TableShape) ? (value as TableShape) : "square";

/** A chair: its centre relative to the outline's top left corner, its size, and its turn in degrees. */
export interface Chair {
  x: number;
  y: number;
  width: number;
  height: number;
  rotate: number;
}

const CHAIR_GAP = 12;
const ROUND_RADIUS = 93;

const hasCapacity = (capacity: number | null | undefined): capacity is number => typeof capacity === "number" && Number.isFinite(capacity);

function roundChairs(capacity: number | null | undefined, size: ShapeSize): Chair[] {
  const n = Math.max(1, hasCapacity(capacity) ? capacity : 4);
  return Array.from({ length: n }, (_, i) => {
    const angle = (i / n) * 360;
    const radians = (angle * Math.PI) / 180;
    return {
      x: size.width / 2 + Math.sin(radians) * ROUND_RADIUS,
      y: size.height / 2 - Math.cos(radians) * ROUND_RADIUS,
      width: 28,
      height: 10,
      rotate: angle,
    };
  });
}

/** k chairs along the top and the bottom side. */
function sideRows(k: number, size: ShapeSize, chair: { width: number; height: number }, centreSingle: boolean): Chair[] {
  const xs = k === 1 && centreSingle ? [size.width / 2] : Array.from({ length: k }, (_, j) => ((j + 1) / (k + 1)) * size.width);
  const top = -CHAIR_GAP - chair.height / 2;
  const bottom = size.height + CHAIR_GAP + chair.height / 2;
  return [top, bottom].flatMap((y) => xs.map((x) => ({ x, y, ...chair, rotate: 0 })));
}

function squareChairs(capacity: number | null | undefined, size: ShapeSize): Chair[] {
  const k = hasCapacity(capacity) && capacity > 0 ? Math.min(Math.ceil(capacity / 4), 3) : 1;
  const side = { width: 8, height: 40 };
  return [
    ...sideRows(k, size, { width: 40, height: 8 }, true),
    { x: -CHAIR_GAP - side.width / 2, y: size.height / 2, ...side, rotate: 0 },
    { x: size.width + CHAIR_GAP + side.width / 2, y: size.height / 2, ...side, rotate: 0 },
  ];
}

function rectangleChairs(capacity: number | null | undefined, size: ShapeSize): Chair[] {
  const k = hasCapacity(capacity) && capacity > 0 ? Math.min(Math.ceil(capacity / 2), 4) : 3;
  return sideRows(k, size, { width: 48, height: 8 }, false);
}

export function chairsFor(shape: TableShape, capacity: number | null | undefined): Chair[] {
  const size = SHAPE_SIZES[shape];
  if (shape === "round") return roundChairs(capacity, size);
  if (shape === "square") return squareChairs(capacity, size);
  if (shape === "rectangle") return rectangleChairs(capacity, size);
  return [];
}
