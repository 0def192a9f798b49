import type { CartLine, CartModifier } from "../../../shared/menu/lines";

export interface CartState {
  lines: CartLine[];
  kitchenNotes: string;
  selectedTableId: string;
  /** The store the cart was filled for; empty until the first item. */
  merchantId: string;
}

export const CART_KEY = "desktop:order_cart:v1";
export const LAST_TABLE_KEY = "desktop:lastSelectedTableId";

type KeyValueStore = Pick<Storage, "getItem" | "setItem" | "removeItem">;
type Listener = (state: CartState) => void;

const EMPTY: CartState = { lines: [], kitchenNotes: "", selectedTableId: "", merchantId: "" };

const text = (v: unknown): string => (v === null || v === undefined ? "" : String(v));
const num = (v: unknown): number => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};
const texts = (v: unknown): string[] => (Array.isArray(v) ? v.map(text) : []);

function readModifiers(v: unknown): CartModifier[] | undefined {
  if (!Array.isArray(v)) return undefined;
  return v
    .filter((m): m is Record<string, unknown> => !!m && typeof m === "object" && !!(m as { group_id?: unknown }).group_id)
    .map((m) => ({
      group_id: text(m.group_id),
      group_name: text(m.group_name),
      option_ids: texts(m.option_ids),
      option_names: texts(m.option_names),
      price_adjustment_total: num(m.price_adjustment_total),
    }));
}

/** A stored line as the cart can use it, or null; quantities come back whole and at least 1. */
function readLine(raw: unknown): CartLine | null {
  if (!raw || typeof raw !== "object") return null;
  const r = raw as Record<string, unknown>;
  const itemId = text(r.item_id);
  const key = text(r.key) || itemId;
  const quantity = Math.floor(num(r.quantity));
  if (!key || !itemId || !(quantity >= 1)) return null;
  const modifiers = readModifiers(r.modifiers);
  const note = text(r.note);
  const course = text(r.course_id);
  return {
    key, item_id: itemId, name: text(r.name), unit_price: num(r.unit_price),
    image_url: r.image_url === null || r.image_url === undefined ? null : text(r.image_url),
    quantity,
    ...(modifiers ? { modifiers } : {}),
    ...(note ? { note } : {}),
    ...(course ? { course_id: course } : {}),
  };
}

function readStored(storage: KeyValueStore): CartState {
  let stored: Record<string, unknown> = {};
  try {
    const parsed: unknown = JSON.parse(storage.getItem(CART_KEY) ?? "null");
    if (parsed && typeof parsed === "object" && !Array.isArray(parsed)) stored = parsed as Record<string, unknown>;
  } catch {
    // Unreadable data counts as no stored cart.
  }
  let lastTable = "";
  try {
    lastTable = text(storage.getItem(LAST_TABLE_KEY));
  } catch {
    // As above.
  }
  const lines = Array.isArray(stored.lines) ? stored.lines.map(readLine).filter((l): l is CartLine => l !== null) : [];
  return {
    lines,
    kitchenNotes: text(stored.kitchenNotes),
    selectedTableId: text(stored.selectedTableId) || lastTable,
    merchantId: text(stored.merchantId),
  };
}

export type OrderCart = ReturnType<typeof createOrderCart>;

/** The one staff order cart of the console, kept in local storage across restarts. */
export function createOrderCart(storage: KeyValueStore | null) {
  let state: CartState = storage ? readStored(storage) : EMPTY;
  const listeners = new Set<Listener>();

  const persist = () => {
    if (!storage) return;
    try {
      storage.setItem(CART_KEY, JSON.stringify(state));
      if (state.selectedTableId) storage.setItem(LAST_TABLE_KEY, state.selectedTableId);
      else storage.removeItem(LAST_TABLE_KEY);
    } catch {
      // The cart in memory stays right; only the copy for the next start is missing.
    }
  };
  const commit = (next: CartState) => {
    state = next;
    persist();
    for (const listener of [...listeners]) listener(state);
  };
  const withLines = (lines: CartLine[]) => commit({ ...state, lines });

  const setQuantity = (key: string, n: number) => {
    const quantity = Math.max(0, Math.floor(Number(n) || 0));
    if (!state.lines.some((l) => l.key === key)) return;
    withLines(quantity === 0 ? state.lines.filter((l) => l.key !== key) : state.lines.map((l) => (l.key === key ? { ...l, quantity } : l)));
  };
  const step = (key: string, by: number) => {
    const line = state.lines.find((l) => l.key === key);
    if (line) setQuantity(key, line.quantity + by);
  };

  return {
    getState: (): CartState => state,
    subscribe(listener: Listener): () => void {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    setSelectedTableId: (id: string) => commit({ ...state, selectedTableId: text(id).trim() }),
    setKitchenNotes: (notes: string) => commit({ ...state, kitchenNotes: text(notes) }),
    /** Empties the lines and notes; the table stays. */
    clear: () => commit({ ...state, lines: [], kitchenNotes: "" }),
    addItem(line: Omit<CartLine, "quantity" | "key"> & { key?: string }, quantity = 1) {
      if (!line.item_id) return;
      const amount = Math.max(1, Math.floor(Number(quantity) || 0));
      const key = line.key || line.item_id;
      const existing = state.lines.find((l) => l.key === key);
      withLines(existing
        ? state.lines.map((l) => (l.key === key ? { ...l, quantity: l.quantity + amount } : l))
        : [...state.lines, { ...line, key, quantity: amount }]);
    },
    setQuantity,
    inc: (key: string) => step(key, 1),
    dec: (key: string) => step(key, -1),
    setNote(key: string, note: string) {
      if (!state.lines.some((l) => l.key === key)) return;
      withLines(state.lines.map((l) => (l.key === key ? { ...l, note } : l)));
    },
    /** Sends the line with `courseId`; null leaves it to the line's default course. */
    setCourse(key: string, courseId: string | null) {
      if (!state.lines.some((l) => l.key === key)) return;
      withLines(state.lines.map((l) => {
        if (l.key !== key) return l;
        const { course_id: _old, ...rest } = l;
        return courseId ? { ...rest, course_id: courseId } : rest;
      }));
    },
    /** Keeps the cart only for the store it was filled for; another store's cart is dropped whole. */
    bindStore(merchantId: string) {
      if (!merchantId || state.merchantId === merchantId) return;
      commit(state.merchantId ? { ...EMPTY, merchantId } : { ...state, merchantId });
    },
    /** Forgets everything, table and store included (sign-out). */
    reset: () => commit(EMPTY),
  };
}

function browserStorage(): KeyValueStore | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

export const orderCart = createOrderCart(browserStorage());
