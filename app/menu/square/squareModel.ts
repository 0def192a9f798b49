// The Square page's pure rules: error texts, import counts and the statistics kept on this console.

export const STATS_KEY = "square_sync_stats";

export interface SyncStats {
  itemsSynced: number;
  categoriesSynced: number;
  modifiersSynced: number;
  lastSyncTime: number | null;
}

export const EMPTY_STATS: SyncStats = { itemsSynced: 0, categoriesSynced: 0, modifiersSynced: 0, lastSyncTime: null };

const OBJECT_TEXT = "[object Object]";

/** Any error as text to show: empty when there is nothing readable in it. */
export function errorText(error: unknown): string {
  if (error === null || error === undefined) return "";
  if (typeof error === "string") return error === OBJECT_TEXT ? "" : error;
  if (typeof error === "object") {
    const { message, detail } = error as { message?: unknown; detail?: unknown };
    if (message !== undefined) {
      const text = String(message);
      return text === OBJECT_TEXT ? "" : text;
    }
    if (detail !== undefined) return String(detail);
  }
  try {
    const json = JSON.stringify(error);
    return !json || json === "{}" ? "" : json;
  } catch {
    return "";
  }
}

const count = (value: unknown) => (typeof value === "number" && Number.isFinite(value) ? value : 0);

/** Counts of an import answer; older servers answer only `synced` for the items. */
export function importCounts(answer: Record<string, unknown>, now = Date.now()): SyncStats {
  return {
    categoriesSynced: count(answer.categoriesSynced),
    modifiersSynced: count(answer.modifiersSynced),
    itemsSynced: count(answer.itemsSynced ?? answer.synced),
    lastSyncTime: now,
  };
}

/** "3 categories, 5 items": the non-zero counts with their lower-cased labels; empty when nothing came in. */
export function importedParts(stats: SyncStats, labels: { categories: string; modifiers: string; items: string }): string {
  return ([
    [stats.categoriesSynced, labels.categories],
    [stats.modifiersSynced, labels.modifiers],
    [stats.itemsSynced, labels.items],
  ] as const)
    .filter(([n]) => n > 0)
    .map(([n, label]) => `${n} ${label.toLowerCase()}`)
    .join(", ");
}

export function readStats(storage: Pick<Storage, "getItem">): SyncStats {
  try {
    const raw = JSON.parse(storage.getItem(STATS_KEY) ?? "null") as Partial<SyncStats> | null;
    if (!raw) return EMPTY_STATS;
    return {
      itemsSynced: count(raw.itemsSynced),
      categoriesSynced: count(raw.categoriesSynced),
      modifiersSynced: count(raw.modifiersSynced),
      lastSyncTime: typeof raw.lastSyncTime === "number" ? raw.lastSyncTime : null,
    };
  } catch {
    return EMPTY_STATS;
  }
}

/** The `connected` / `error` answer the backend's authorisation callback put into the address. */
export function connectOutcome(search: string): { kind: "error"; message: string } | { kind: "connected" } | null {
  const params = new URLSearchParams(search);
  if (params.has("error")) {
    const message = params.get("error") ?? "";
    return { kind: "error", message: message === OBJECT_TEXT ? "" : message };
  }
  return params.has("connected") ? { kind: "connected" } : null;
}
