// @vitest-environment jsdom
import { beforeEach, expect, it } from "vitest";
import { FakeBackend } from "../testing/fakeBackend";
import { freshDb } from "../testing/localDb";
import type { OfflineDatabase } from "../store/db";
import { getTables } from "./tables";

let db: OfflineDatabase;
let backend: FakeBackend;

beforeEach(() => {
  db = freshDb();
  backend = new FakeBackend().install();
});

it("asks the backend for each session's start once, so a redraw of the floor waits on no round trip", async () => {
  backend.tables.table_sessions = [
    { id: "s1", started_at: "2026-12-15T18:00:00Z" },
    { id: "s2", started_at: "2026-12-15T18:30:00Z" },
  ];
  await db.posTables.bulkPut([
    { id: "t1", merchant_id: "m", table_number: "1", status: "ACTIVE", current_session_id: "s1" },
    { id: "t2", merchant_id: "m", table_number: "2", status: "AVAILABLE" },
  ]);
  expect((await getTables("m")).map((t) => t.session?.started_at ?? null)).toEqual(["2026-12-15T18:00:00Z", null]);
  await getTables("m");
  expect(backend.queries("table_sessions")).toHaveLength(1);

  await db.posTables.update("t2", { status: "ACTIVE", current_session_id: "s2" });
  expect((await getTables("m")).map((t) => t.session?.started_at)).toEqual(["2026-12-15T18:00:00Z", "2026-12-15T18:30:00Z"]);
  expect(backend.queries("table_sessions")).toHaveLength(2);
});
