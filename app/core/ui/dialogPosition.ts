export interface Point {
  x: number;
  y: number;
}

/** Keeps a box of the given size fully inside the window (top-left wins when it cannot fit). */
export function clampToWindow(pos: Point, size: { width: number; height: number }, win: { width: number; height: number }): Point {
  const clamp = (value: number, max: number) => Math.max(0, Math.min(value, Math.max(0, max)));
  return { x: clamp(pos.x, win.width - size.width), y: clamp(pos.y, win.height - size.height) };
}
