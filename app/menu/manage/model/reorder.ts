// Dragging a card: the list renumbered 1, 2, 3… and only the positions that changed sent.

export interface Positioned {
  id: string;
  sort_order?: number | null;
}

export function moved<T>(list: readonly T[], from: number, to: number): T[] {
  const next = [...list];
  const [item] = next.splice(from, 1);
  next.splice(to, 0, item as T);
  return next;
}

/** The `sort_order` updates a move needs: every row whose 1-based position differs from its stored one. */
export function reorderUpdates(list: readonly Positioned[], from: number, to: number): { id: string; sort_order: number }[] {
  if (from === to || from < 0 || to < 0 || from >= list.length || to >= list.length) return [];
  return moved(list, from, to)
    .map((row, index) => ({ id: row.id, sort_order: index + 1, before: row.sort_order }))
    .filter((row) => row.before !== row.sort_order)
    .map(({ id, sort_order }) => ({ id, sort_order }));
}
