import { afterEach, describe, expect, it, vi } from "vitest";
import { observedFetch, Reachability } from "./reachability";

afterEach(() => vi.useRealTimers());

const answering = (status: number) => vi.fn(async () => new Response("", { status }));
const refusing = () => vi.fn(async () => Promise.reject(new TypeError("Failed to fetch")));

describe("backend reachability", () => {
  it.each<[string, () => typeof fetch, "online" | "offline"]>([
    ["a success", () => answering(200), "online"],
    ["an error status (the backend still answered)", () => answering(503), "online"],
    ["a refused connection", refusing, "offline"],
    ["a timed-out request", () => vi.fn(async () => Promise.reject(new DOMException("timed out", "TimeoutError"))), "offline"],
  ])("after %s the console counts as %s, whatever the system's flag says", async (_case, make, expected) => {
    vi.stubGlobal("navigator", { onLine: false });
    const reach = new Reachability();
    reach.unanswered();
    reach.answered();
    await observedFetch(make(), reach)("http://127.0.0.1/x").catch(() => undefined);
    expect(reach.get()).toBe(expected);
    vi.unstubAllGlobals();
  });

  it("ignores a request its caller cancelled", async () => {
    const reach = new Reachability();
    const controller = new AbortController();
    controller.abort();
    const aborted = vi.fn(async () => Promise.reject(new DOMException("aborted", "AbortError")));
    await observedFetch(aborted, reach)("http://x", { signal: controller.signal }).catch(() => undefined);
    expect(reach.get()).toBe("online");
  });

  it("probes with back-off while the backend does not answer, and a system flag change probes at once", async () => {
    vi.useFakeTimers();
    const reach = new Reachability();
    const seen: string[] = [];
    reach.subscribe((state) => seen.push(state));
    let up = false;
    const probe = vi.fn(async () => (up ? reach.answered() : reach.unanswered()));
    reach.probeWith(probe);

    reach.unanswered();
    await vi.advanceTimersByTimeAsync(2_000);
    await vi.advanceTimersByTimeAsync(4_000);
    expect(probe).toHaveBeenCalledTimes(2);
    up = true;
    reach.hint();
    await vi.advanceTimersByTimeAsync(0);
    expect(probe).toHaveBeenCalledTimes(3);
    expect(seen).toEqual(["offline", "online"]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(probe).toHaveBeenCalledTimes(3);
  });
});
