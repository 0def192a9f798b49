// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LazyPage } from "./LazyPage";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

/** Lets React commit what is due, below the first probe's delay (React may hold a reveal up to 300 ms). */
const settle = () => act(() => vi.advanceTimersByTimeAsync(400));

const page = (text: string) => ({ default: () => <p>{text}</p> });
const unreachable = () => Promise.reject(new TypeError("Failed to fetch dynamically imported module: /assets/Page.js"));

/** A loader that fails until `reachable` is set, counting its attempts. */
function flakyLoader() {
  const state = { reachable: false, attempts: 0 };
  const load = vi.fn(() => {
    state.attempts += 1;
    return state.reachable ? Promise.resolve(page("the page")) : unreachable();
  });
  return { state, load };
}

describe("LazyPage", { timeout: 20_000 }, () => {
  it("shows a failed load as an error with Retry beside the rest of the screen, and retries with a fresh import", async () => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { state, load } = flakyLoader();
    render(
      <main>
        <nav>layout</nav>
        <LazyPage load={load} props={{}} />
      </main>,
    );
    await settle();
    expect(screen.getByTestId("page-load-failed").textContent).toContain("Failed to fetch dynamically imported module");
    expect(screen.getByText("layout")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    await settle();
    expect(state.attempts).toBe(2);
    expect(screen.getByRole("button", { name: "Retry" })).toBeTruthy();

    state.reachable = true;
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    await settle();
    expect(screen.getByText("the page")).toBeTruthy();
    expect(screen.getByText("layout")).toBeTruthy();
  });

  it("loads the page by itself once its code can be fetched again, on a back-off timer or when the network returns", async () => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { state, load } = flakyLoader();
    render(<LazyPage load={load} props={{}} />);
    await settle();
    expect(screen.getByTestId("page-load-failed")).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(1_000 + 2_000));
    expect(state.attempts).toBe(3);

    state.reachable = true;
    await act(async () => {
      window.dispatchEvent(new Event("online"));
    });
    await settle();
    expect(screen.getByText("the page")).toBeTruthy();
  });

  it("keeps a page that throws while rendering in its area, offering Retry without retrying by itself", async () => {
    vi.useFakeTimers();
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const Broken = () => {
      throw new Error("broken page");
    };
    const load = vi.fn(async () => ({ default: Broken }));
    render(<LazyPage load={load} props={{}} />);
    await settle();
    expect(screen.getByTestId("page-load-failed").textContent).toContain("broken page");
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(load).toHaveBeenCalledTimes(1);
  });
});
