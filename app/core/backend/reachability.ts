/**
 * Whether the backend answers, learnt from the console's own requests: any answer (an error status
 * included) means reachable, a failed connection or a timed-out request means not. The system's
 * network flag only says when to look again: a counter PC whose backend runs on the same machine or
 * the shop's network is online for us whatever the flag says.
 */
export type Reach = "online" | "offline";

const PROBE_FIRST_MS = 2_000;
const PROBE_CAP_MS = 30_000;

export class Reachability {
  private state: Reach = "online";
  private readonly listeners = new Set<(state: Reach) => void>();
  private probe: (() => Promise<unknown>) | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private delay = PROBE_FIRST_MS;

  get(): Reach {
    return this.state;
  }

  subscribe(listener: (state: Reach) => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  answered(): void {
    this.stopProbing();
    this.set("online");
  }

  unanswered(): void {
    this.set("offline");
    this.schedule();
  }

  /** How to ask the backend while it does not answer (a request observed like any other). */
  probeWith(probe: () => Promise<unknown>): void {
    this.probe = probe;
  }

  /** The system's network flag changed: look now rather than wait for the next request or probe. */
  hint(): void {
    this.stopProbing();
    void this.probe?.();
  }

  private set(state: Reach): void {
    if (state === this.state) return;
    this.state = state;
    for (const listener of this.listeners) listener(state);
  }

  private schedule(): void {
    if (!this.probe || this.timer) return;
    const delay = this.delay;
    this.delay = Math.min(this.delay * 2, PROBE_CAP_MS);
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.probe?.();
    }, delay);
  }

  private stopProbing(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
    this.delay = PROBE_FIRST_MS;
  }
}

export const backendReachability = new Reachability();

/** A caller that gave up on its own request learnt nothing about the backend. */
const cancelled = (err: unknown, init?: RequestInit) =>
  !!init?.signal?.aborted && (err as { name?: string } | null)?.name === "AbortError";

/** Wraps fetch so that every exchange with the backend tells `reachability` what it learnt. */
export function observedFetch(inner: typeof fetch, reachability: Reachability = backendReachability): typeof fetch {
  return async (input, init) => {
    try {
      const response = await inner(input, init);
      reachability.answered();
      return response;
    } catch (err) {
      if (!cancelled(err, init)) reachability.unanswered();
      throw err;
    }
  };
}
