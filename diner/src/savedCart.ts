import type { CartLine } from "../../shared/menu/lines";
import type { WriteStore } from "./writes";

/** A cart older than this is another party's, whatever session it names. */
export const CART_KEPT_MS = 6 * 60 * 60 * 1000;

const storeKey = (token: string) => `vorel.diner.cart.${token}`;

interface Saved {
  session: string | null;
  at: number;
  lines: readonly CartLine[];
}

/**
 * The cart this phone left at the table, when it belongs to the table's current session: the same
 * session, or one opened since the cart was started (by another phone's round, say).
 */
export function savedCart(store: WriteStore, token: string, session: string | null, now: number): CartLine[] {
  try {
    const saved = JSON.parse(store.getItem(storeKey(token)) ?? "null") as Saved | null;
    if (!saved || !Array.isArray(saved.lines) || now - saved.at > CART_KEPT_MS) return [];
    if (saved.session !== null && saved.session !== session) return [];
    return saved.lines.filter((l) => typeof l?.key === "string" && typeof l?.item_id === "string" && l.quantity > 0);
  } catch {
    return [];
  }
}

export function saveCart(store: WriteStore, token: string, session: string | null, lines: readonly CartLine[], now: number) {
  try {
    if (lines.length === 0) store.removeItem(storeKey(token));
    else store.setItem(storeKey(token), JSON.stringify({ session, at: now, lines } satisfies Saved));
  } catch {
    // Without storage the cart lives as long as the page.
  }
}
