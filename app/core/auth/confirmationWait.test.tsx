// @vitest-environment jsdom
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { backendClient, type Session } from "../backend";
import { CONFIRMATION_RETRY_MS, useSignInOnceConfirmed } from "./confirmationWait";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const session = { access_token: "a", user: { id: "u" } } as Session;
const notConfirmed = { data: { session: null, user: null }, error: { message: "Email not confirmed", status: 400 } };

describe("waiting for the e-mail confirmation", () => {
  it("signs in again now and then until the address is confirmed, then hands over the session once", async () => {
    vi.useFakeTimers();
    const signIn = vi.spyOn(backendClient.auth, "signInWithPassword")
      .mockResolvedValueOnce(notConfirmed as never)
      .mockResolvedValue({ data: { session, user: session.user }, error: null } as never);
    const signedIn = vi.fn();
    renderHook(() => useSignInOnceConfirmed(true, "owner@example.test", "Secret-1", signedIn));

    await act(() => vi.advanceTimersByTimeAsync(CONFIRMATION_RETRY_MS));
    expect(signedIn).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(CONFIRMATION_RETRY_MS));
    await act(() => vi.advanceTimersByTimeAsync(3 * CONFIRMATION_RETRY_MS));

    expect(signIn).toHaveBeenCalledTimes(2);
    expect(signIn).toHaveBeenCalledWith({ email: "owner@example.test", password: "Secret-1" });
    expect(signedIn).toHaveBeenCalledExactlyOnceWith(session);
  });

  it("tries nothing before the account is created, and stops when the page is left", async () => {
    vi.useFakeTimers();
    const signIn = vi.spyOn(backendClient.auth, "signInWithPassword").mockResolvedValue(notConfirmed as never);
    const { rerender, unmount } = renderHook(({ active }) => useSignInOnceConfirmed(active, "owner@example.test", "Secret-1", vi.fn()), {
      initialProps: { active: false },
    });
    await act(() => vi.advanceTimersByTimeAsync(3 * CONFIRMATION_RETRY_MS));
    expect(signIn).not.toHaveBeenCalled();
    rerender({ active: true });
    await act(() => vi.advanceTimersByTimeAsync(CONFIRMATION_RETRY_MS));
    unmount();
    await act(() => vi.advanceTimersByTimeAsync(3 * CONFIRMATION_RETRY_MS));
    expect(signIn).toHaveBeenCalledTimes(1);
  });
});
