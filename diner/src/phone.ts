import { newKey, type WriteStore } from "./writes";

/**
 * This phone at the table: a random id the server numbers it by (it never reaches the other phones),
 * and the number the table's cart gave it, so the page knows which lines are its own after a reload.
 */
interface Saved {
  id: string;
  session: string | null;
  number: number | null;
}

const storeKey = (token: string) => `vorel.diner.phone.${token}`;

function read(store: WriteStore, token: string): Saved | null {
  try {
    const saved = JSON.parse(store.getItem(storeKey(token)) ?? "null") as Saved | null;
    return saved && typeof saved.id === "string" && /^[0-9a-f]{32}$/.test(saved.id) ? saved : null;
  } catch {
    return null;
  }
}

function write(store: WriteStore, token: string, saved: Saved) {
  try {
    store.setItem(storeKey(token), JSON.stringify(saved));
  } catch {
    // Without storage the phone is a new one after a reload: its lines read as another phone's.
  }
}

/** The phone's id at this table, made on its first visit. */
export function phoneId(store: WriteStore, token: string): string {
  const saved = read(store, token);
  if (saved) return saved.id;
  const id = newKey();
  write(store, token, { id, session: null, number: null });
  return id;
}

/** The phone's number in `session`'s cart, when it has added a line to it. */
export function phoneNumber(store: WriteStore, token: string, session: string | null): number | null {
  const saved = read(store, token);
  return saved && session !== null && saved.session === session ? saved.number : null;
}

export function savePhoneNumber(store: WriteStore, token: string, session: string, number: number) {
  write(store, token, { id: phoneId(store, token), session, number });
}
