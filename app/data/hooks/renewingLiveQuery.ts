import { liveQuery } from "dexie";

export const RENEW_MS = 5 * 60_000;

interface Observer<T> {
  next(value: T): void;
  error(err: unknown): void;
}

/**
 * Dexie's live query notes every write made anywhere in the store, to compare it with what the query
 * read, and forgets those notes only when the query next runs. A query no write concerns (the sync
 * queue's count, the menu's lists of a hidden tab) would so hold the keys of every order written all
 * day. Renewing the subscription now and then starts its notes afresh; it costs one query each time.
 * Answers the function that ends it.
 */
export function subscribeRenewing<T>(query: () => Promise<T>, observer: Observer<T>, renewMs = RENEW_MS): () => void {
  let current = liveQuery(query).subscribe(observer);
  const timer = setInterval(() => {
    const previous = current;
    current = liveQuery(query).subscribe(observer);
    previous.unsubscribe();
  }, renewMs);
  return () => {
    clearInterval(timer);
    current.unsubscribe();
  };
}
