// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { toastStore } from "../../core";
import { usePairing } from "./usePairing";

const startSquarePairing = vi.fn();
const getSquarePairing = vi.fn();
vi.mock("../../data", () => ({ api: { startSquarePairing: () => startSquarePairing(), getSquarePairing: (id: string) => getSquarePairing(id) } }));

const CODE = { success: true, id: "CODE1", code: "XK4P2Q", status: "UNPAIRED", pair_by: "2027-01-02T10:05:00Z", device_id: "" };

async function poll(): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(2000);
  });
}

describe("pairing a Terminal", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    startSquarePairing.mockReset().mockResolvedValue(CODE);
    getSquarePairing.mockReset();
  });
  afterEach(() => {
    vi.useRealTimers();
    toastStore.dismiss();
  });

  it("shows the code, follows its status until paired, then hands over the Terminal's id", async () => {
    getSquarePairing.mockResolvedValueOnce(CODE).mockResolvedValueOnce({ ...CODE, status: "PAIRED", device_id: "995CS1" });
    const paired = vi.fn();
    const { result } = renderHook(() => usePairing(paired));
    await act(() => result.current.start());
    expect(result.current.phase).toBe("waiting");
    expect(result.current.code).toEqual({ id: "CODE1", code: "XK4P2Q", pairBy: "2027-01-02T10:05:00Z" });
    await poll();
    expect(paired).not.toHaveBeenCalled();
    await poll();
    expect(paired).toHaveBeenCalledWith("995CS1");
    expect(getSquarePairing).toHaveBeenCalledWith("CODE1");
    expect(result.current.phase).toBe("idle");
    expect(toastStore.get()?.message).toBe("Terminal paired");
  });

  it("stops at an expired code and at a refusal, and stops asking once cancelled", async () => {
    const cases = [
      { answer: { ...CODE, status: "EXPIRED" }, phase: "expired", toast: undefined },
      { answer: { success: false, error: "Square could not be reached" }, phase: "idle", toast: "Operation failed: Square could not be reached" },
    ];
    for (const c of cases) {
      getSquarePairing.mockReset().mockResolvedValue(c.answer);
      const { result, unmount } = renderHook(() => usePairing(vi.fn()));
      await act(() => result.current.start());
      await poll();
      expect(result.current.phase, c.phase).toBe(c.phase);
      expect(toastStore.get()?.message, c.phase).toBe(c.toast);
      await poll();
      expect(getSquarePairing, c.phase).toHaveBeenCalledTimes(1);
      unmount();
      toastStore.dismiss();
    }
    getSquarePairing.mockReset().mockResolvedValue(CODE);
    const { result } = renderHook(() => usePairing(vi.fn()));
    await act(() => result.current.start());
    act(() => result.current.cancel());
    await poll();
    expect(getSquarePairing).not.toHaveBeenCalled();
    expect(result.current.phase).toBe("idle");
  });
});
