// @vitest-environment jsdom
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { backendReachability } from "../../core/backend";
import { FakeBackend } from "../testing/fakeBackend";
import { freshDb } from "../testing/localDb";
import type { OfflineDatabase } from "../store/db";
import { queueRpcCall, stopUpSyncRetry } from "../sync";
import { installSyncTriggers } from "./triggers";

let db: OfflineDatabase;
let backend: FakeBackend;
let focusHandler: ((focused: boolean) => void) | null;

beforeEach(() => {
  db = freshDb();
  backend = new FakeBackend().install();
  focusHandler = null;
  window.__DESKTOP_SHELL__ = {
    invoke: async () => null,
    onFocusChanged: (handler) => {
      focusHandler = handler;
      return () => (focusHandler = null);
    },
  };
  vi.spyOn(console, "log").mockImplementation(() => undefined);
});
afterEach(() => {
  stopUpSyncRetry();
  delete window.__DESKTOP_SHELL__;
  vi.restoreAllMocks();
});

it("regaining focus within a minute of a pull sends queued writes and refreshes the lists, without pulling again", async () => {
  await db.syncMetadata.put({ domain: "last_refresh", last_sync_at: new Date(Date.now() - 20_000).toISOString() });
  backendReachability.unanswered();
  await queueRpcCall("cancel_order", { p_order_id: "o1", p_reason: null });
  backendReachability.answered();
  backend.rpcs.cancel_order = () => ({ success: true });
  const events: string[] = [];
  const record = (e: Event) => events.push(e.type);
  for (const list of ["orders", "tables", "home-stats", "service-requests", "categories", "items", "printers", "modifier-groups"]) {
    window.addEventListener(`invalidate-${list}`, record);
  }
  const remove = installSyncTriggers("m1");
  await vi.waitFor(() => expect(focusHandler).not.toBeNull());

  focusHandler!(false);
  focusHandler!(true);

  await vi.waitFor(() => expect(events).toHaveLength(8));
  expect(await db.syncQueue.count()).toBe(0);
  expect(backend.queries().filter((q) => q.op === "select" && q.table !== "orders")).toEqual([]);
  remove();
  expect(focusHandler).toBeNull();
});
