import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { startOfflineReady, type BootSyncDeps } from "./offlineReady";

const signedIn = { user: { app_metadata: { merchant_id: "m-1" } } };

function deps(overrides: Partial<BootSyncDeps> = {}): BootSyncDeps {
  return {
    checkAuth: vi.fn(async () => signedIn),
    fetchRemoteChanges: vi.fn(async () => undefined),
    pruneOldLocalOrders: vi.fn(async () => undefined),
    pruneOldLocalServiceRequests: vi.fn(async () => undefined),
    ...overrides,
  };
}

describe("boot offline-ready state", () => {
  let events: string[];
  beforeEach(() => {
    vi.useFakeTimers();
    events = [];
    vi.stubGlobal("window", { dispatchEvent: (e: Event) => events.push(e.type) });
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  it("syncs a signed-in merchant, prunes with 2 days, and is ready without time-out", async () => {
    const d = deps();
    const state = await startOfflineReady(d);
    expect(state).toEqual({ ready: true, timedOut: false, error: null });
    expect(d.fetchRemoteChanges).toHaveBeenCalledWith("m-1", { force: true });
    expect(d.pruneOldLocalOrders).toHaveBeenCalledWith(2);
    expect(d.pruneOldLocalServiceRequests).toHaveBeenCalledWith(2);
    expect(events).toEqual(["offline-ready"]);
  });

  it("gives up after 2000 ms with timedOut, and a late completion changes nothing", async () => {
    let finish!: () => void;
    const d = deps({ fetchRemoteChanges: vi.fn(() => new Promise<void>((r) => (finish = r))) });
    const ready = startOfflineReady(d);
    expect(window.__offlineReadyState).toEqual({ ready: false, timedOut: false, error: null });
    await vi.advanceTimersByTimeAsync(2000);
    expect(await ready).toEqual({ ready: true, timedOut: true, error: null });
    finish();
    await vi.runAllTimersAsync();
    expect(window.__offlineReadyState).toEqual({ ready: true, timedOut: true, error: null });
    expect(events).toEqual(["offline-ready"]);
  });

  it("skips the sync without a merchant and carries a failure as the ready state's error", async () => {
    const none = deps({ checkAuth: vi.fn(async () => null) });
    await startOfflineReady(none);
    expect(none.fetchRemoteChanges).not.toHaveBeenCalled();
    const boom = new Error("offline");
    const failing = deps({ fetchRemoteChanges: vi.fn(async () => Promise.reject(boom)) });
    expect(await startOfflineReady(failing)).toEqual({ ready: true, timedOut: false, error: boom });
    expect(console.error).toHaveBeenCalledWith("Sync Service Init Error:", boom);
  });
});
