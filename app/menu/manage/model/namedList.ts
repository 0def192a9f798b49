/** An entry of a store's ordered list of names (stations, courses) as an editor holds it. */
export interface NamedEntry {
  id: string;
  name: string;
}

/** The entry at `index` moved one place up (-1) or down (+1); the list unchanged at either end. */
export function moveEntry<T>(list: readonly T[], index: number, step: -1 | 1): T[] {
  const to = index + step;
  if (index < 0 || index >= list.length || to < 0 || to >= list.length) return [...list];
  const next = [...list];
  [next[index], next[to]] = [next[to]!, next[index]!];
  return next;
}

/**
 * The list as it is saved: names trimmed; null when a name is empty or given twice (ignoring case),
 * which staff would not tell apart on a ticket.
 */
export function savedList(list: readonly NamedEntry[]): NamedEntry[] | null {
  const saved = list.map((entry) => ({ id: entry.id, name: entry.name.trim() }));
  const names = saved.map((entry) => entry.name.toLowerCase());
  if (names.some((name) => name === "") || new Set(names).size !== names.length) return null;
  return saved;
}
