import { IDBFactory, IDBKeyRange } from "fake-indexeddb";
import { OfflineDatabase, setDb } from "../store/db";

/** A fresh, empty local database (in memory) installed as the shared one. */
export function freshDb(): OfflineDatabase {
  const db = new OfflineDatabase("VorelOfflineDB", { indexedDB: new IDBFactory(), IDBKeyRange });
  setDb(db);
  return db;
}
