import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createToastStore } from "./toastStore";

describe("toast store", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("shows one toast; a second replaces the first and stays its full 3000 ms", () => {
    const store = createToastStore();
    store.show("first", "success");
    vi.advanceTimersByTime(2500);
    store.show("second", "error");
    expect(store.get()).toMatchObject({ message: "second", type: "error" });
    vi.advanceTimersByTime(2999);
    expect(store.get()?.message).toBe("second");
    vi.advanceTimersByTime(1);
    expect(store.get()).toBeNull();
  });

  it("defaults to info, gives each toast a time-based id, and dismisses on demand", () => {
    const store = createToastStore();
    const seen: unknown[] = [];
    store.subscribe(() => seen.push(store.get()));
    store.show("hello");
    expect(store.get()).toMatchObject({ type: "info", id: expect.stringMatching(/^\d+_[0-9a-f]+$/) });
    store.dismiss();
    expect(store.get()).toBeNull();
    expect(seen).toHaveLength(2);
  });
});
