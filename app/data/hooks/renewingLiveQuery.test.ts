import Dexie from "dexie";
import { expect, it, vi } from "vitest";
import { freshIndexedDb } from "../testing/localDb";
import { subscribeRenewing } from "./renewingLiveQuery";

it("runs a query no write concerns afresh each interval, follows writes it reads, and stops when ended", async () => {
  freshIndexedDb();
  const db = new Dexie("renewing");
  db.version(1).stores({ queue: "id", orders: "id" });
  let runs = 0;
  const next = vi.fn();
  const end = subscribeRenewing(() => (runs++, db.table("queue").count()), { next, error: () => undefined }, 40);
  await vi.waitFor(() => expect(next).toHaveBeenCalledWith(0));
  // Orders pour in: nothing the query reads, so only the renewal runs it again (and drops Dexie's notes of them).
  for (let n = 0; n < 20; n++) await db.table("orders").put({ id: `o${n}` });
  await vi.waitFor(() => expect(runs).toBeGreaterThanOrEqual(3));
  await db.table("queue").put({ id: "q1" });
  await vi.waitFor(() => expect(next).toHaveBeenLastCalledWith(1));
  end();
  const ended = runs;
  await db.table("queue").put({ id: "q2" });
  await new Promise((resolve) => setTimeout(resolve, 100));
  expect(runs).toBe(ended);
  expect(next).not.toHaveBeenCalledWith(2);
});
