// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";
import { FakeBackend } from "../testing/fakeBackend";
import { freshDb } from "../testing/localDb";
import type { OfflineDatabase } from "../store/db";
import { compareTableNumbers, getTables } from "./tables";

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

describe("table order", () => {
  it("counts as people do: 2 before 10, B2 before B10", () => {
    expect(["10", "2", "1", "B10", "B2", "Table 11", "Table 3"].sort(compareTableNumbers)).toEqual(["1", "2", "10", "B2", "B10", "Table 3", "Table 11"]);
  });
});
