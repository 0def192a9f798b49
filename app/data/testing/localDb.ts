import Dexie from "dexie";
import { IDBFactory, IDBKeyRange } from "fake-indexeddb";
import { OfflineDatabase, setDb } from "../store/db";

/** Points Dexie at a new in-memory IndexedDB, so every test starts from nothing. */
export function freshIndexedDb(): IDBFactory {
  const factory = new IDBFactory();
  Dexie.dependencies.indexedDB = factory;
  Dexie.dependencies.IDBKeyRange = IDBKeyRange;
  return factory;
}

/** A fresh, empty local database installed as the shared one. */
export function freshDb(): OfflineDatabase {
  freshIndexedDb();
  const db = new OfflineDatabase();
  setDb(db);
  return db;
}
