import { afterEach, describe, expect, it, vi } from "vitest";
import type { Order, ServiceRequest } from "../store/records";
import { PullChanges, PULL_OVERLAP_MS, type CatchUpResult } from "../sync";
import { announceFloor, CatchUp } from "./catchUp";

const REFRESH = "2026-03-14T10:00:00.000Z";
const AT = Date.parse(REFRESH);
const iso = (ms: number) => new Date(ms).toISOString().replace("Z", "000Z");

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("which arrivals a catch-up announces", () => {
  it.each([
    [false, false, REFRESH, null],
    [true, false, REFRESH, AT - PULL_OVERLAP_MS],
    [false, true, REFRESH, AT - PULL_OVERLAP_MS],
    [true, true, null, null],
    [true, false, "not a time", null],
  ])("readmitted %s, gateway missed events %s, last refresh %s: floor %s", (readmitted, eventsMissed, previousRefresh, floor) => {
    expect(announceFloor({ readmitted, eventsMissed }, previousRefresh)).toBe(floor);
  });
});

function result(orders: Partial<Order>[], requests: Partial<ServiceRequest>[] = []): CatchUpResult {
  const changes = new PullChanges();
  changes.record("orders", { changed: orders.length, added: orders as Order[] });
  changes.record("service_requests", { changed: requests.length, added: requests as ServiceRequest[] });
  return { changes, previousRefresh: REFRESH };
}

describe("CatchUp", () => {
  const missed = result(
    [
      { id: "old", status: "PENDING", created_at: iso(AT - PULL_OVERLAP_MS - 1_000) },
      { id: "done", status: "COMPLETED", created_at: iso(AT + 5_000) },
      { id: "new", status: "PENDING", created_at: iso(AT + 5_000) },
      { id: "new2", status: "CONFIRMED", created_at: iso(AT + 6_000) },
    ],
    [{ id: "s", status: "PENDING", created_at: iso(AT + 5_000) }],
  );

  it("alerts a round added to an order it held while the events were missed, but not an older one", async () => {
    const line = (round: number, at: number) => ({ id: `l${round}`, order_id: "o", submission_round: round, created_at: iso(at) });
    const changes = new PullChanges();
    const grown = (id: string, at: number) => ({ id, merchant_id: "m", status: "PENDING", table_number: "4", order_items: [line(1, AT - 3_600_000), line(2, at)] });
    changes.record("orders", { changed: 2, added: [], grown: [grown("fresh", AT + 2_000), grown("stale", AT - PULL_OVERLAP_MS - 1_000)] as Order[] });
    const deps = { catchUp: vi.fn(async () => ({ changes, previousRefresh: REFRESH })), alert: vi.fn() };
    await new CatchUp("m1", deps).admitted(true);
    expect(deps.alert.mock.calls.map(([kind, arrivals]) => [kind, (arrivals as Order[]).map((o) => o.id)])).toEqual([["round", ["fresh"]]]);
  });

  it("pulls on every admission, and alerts once per kind of missed arrival only after the first", async () => {
    const deps = { catchUp: vi.fn(async () => missed), alert: vi.fn() };
    const catchUp = new CatchUp("m1", deps);
    await catchUp.admitted(false);
    expect(deps.alert).not.toHaveBeenCalled();
    await catchUp.admitted(false);
    expect(deps.catchUp).toHaveBeenCalledTimes(2);
    expect(deps.alert.mock.calls.map(([kind]) => kind)).toEqual(["order", "serviceRequest"]);
  });

  it("alerts on a first admission when the gateway says events were dropped; nothing stale or finished alerts", async () => {
    const only = (orders: Partial<Order>[]) => ({ catchUp: vi.fn(async () => result(orders)), alert: vi.fn() });
    const stale = only([{ id: "old", status: "PENDING", created_at: iso(AT - PULL_OVERLAP_MS - 1_000) }, { id: "done", status: "COMPLETED", created_at: iso(AT + 1) }]);
    await new CatchUp("m1", stale).admitted(true);
    expect(stale.alert).not.toHaveBeenCalled();
    const fresh = only([{ id: "new", status: "PENDING", created_at: iso(AT + 1) }]);
    await new CatchUp("m1", fresh).admitted(true);
    expect(fresh.alert.mock.calls.map(([kind]) => kind)).toEqual(["order"]);
  });

  it("retries a failed catch-up with back-off until it completes, and stops retrying when stopped", async () => {
    vi.useFakeTimers();
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    let failures = 3;
    const deps = {
      catchUp: vi.fn(async () => {
        if (failures-- > 0) throw new Error("503");
        return missed;
      }),
      alert: vi.fn(),
    };
    const catchUp = new CatchUp("m1", deps);
    await catchUp.admitted(false);
    await catchUp.admitted(true);
    expect(deps.catchUp).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(999);
    expect(deps.catchUp).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(deps.catchUp).toHaveBeenCalledTimes(3);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(deps.catchUp).toHaveBeenCalledTimes(4);
    expect(deps.alert.mock.calls.map(([kind]) => kind)).toEqual(["order", "serviceRequest"]);

    failures = 10;
    await catchUp.admitted(false);
    catchUp.stop();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(deps.catchUp).toHaveBeenCalledTimes(5);
  });
});
