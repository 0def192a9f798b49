import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { GatewayConnection, type SocketLike } from "./gatewayConnection";

class FakeSocket implements SocketLike {
  readyState = 0;
  sent: string[] = [];
  onopen: SocketLike["onopen"] = null;
  onclose: SocketLike["onclose"] = null;
  onmessage: SocketLike["onmessage"] = null;
  onerror: SocketLike["onerror"] = null;
  send(data: string) { this.sent.push(data); }
  close(code = 1000) { this.drop(code); }
  open() { this.readyState = 1; this.onopen?.({}); }
  drop(code: number) {
    if (this.readyState === 3) return;
    this.readyState = 3;
    this.onclose?.({ code });
  }
}

let sockets: FakeSocket[];
let refreshes: number;
let token: string | null;

function connection() {
  return new GatewayConnection({
    url: "ws://127.0.0.1:1/ws",
    createSocket: () => {
      const socket = new FakeSocket();
      sockets.push(socket);
      return socket;
    },
    accessToken: async () => token,
    refreshSession: async () => {
      refreshes++;
    },
    onMessage: () => undefined,
  });
}

/** Times at which sockets were created, relative to the start. */
async function attemptTimes(client: GatewayConnection, untilMs: number, onEach: (s: FakeSocket) => void) {
  const start = Date.now();
  const times: number[] = [];
  let seen = 0;
  client.connect();
  while (Date.now() - start <= untilMs) {
    while (seen < sockets.length) {
      times.push(Date.now() - start);
      onEach(sockets[seen++]!);
    }
    await vi.advanceTimersByTimeAsync(100);
  }
  return times;
}

beforeEach(() => {
  vi.useFakeTimers();
  sockets = [];
  refreshes = 0;
  token = "jwt";
  for (const level of ["log", "warn"] as const) vi.spyOn(console, level).mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("gateway connection", () => {
  it("authenticates on open, pings every 30 s and renews the token every 50 minutes", async () => {
    const client = connection();
    client.connect();
    sockets[0]!.open();
    await vi.advanceTimersByTimeAsync(0);
    expect(sockets[0]!.sent).toEqual([JSON.stringify({ type: "auth", token: "jwt" })]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(sockets[0]!.sent.filter((m) => m === "ping")).toHaveLength(2);
    token = "jwt2";
    await vi.advanceTimersByTimeAsync(3_000_000 - 60_000);
    expect(sockets[0]!.sent.at(-1)).toBe(JSON.stringify({ type: "auth", token: "jwt2" }));
    client.teardown();
  });

  it("retries every second while the gateway has never been reachable", async () => {
    const client = connection();
    const times = await attemptTimes(client, 4_500, (s) => s.drop(1006));
    expect(times).toEqual([0, 1_000, 2_000, 3_000, 4_000]);
    client.teardown();
  });

  it("backs off 1, 2, 4 … up to 30 s when connections keep dropping soon after opening", async () => {
    const client = connection();
    const times = await attemptTimes(client, 100_000, (s) => {
      s.open();
      s.drop(1006);
    });
    const gaps = times.slice(1).map((t, i) => t - times[i]!);
    expect(gaps.slice(0, 7)).toEqual([1_000, 2_000, 4_000, 8_000, 16_000, 30_000, 30_000]);
    client.teardown();
  });

  it("refreshes the session before reconnecting after close code 4001", async () => {
    const client = connection();
    client.connect();
    sockets[0]!.open();
    await vi.advanceTimersByTimeAsync(0);
    sockets[0]!.drop(4001);
    await vi.advanceTimersByTimeAsync(0);
    expect(refreshes).toBe(1);
    await vi.advanceTimersByTimeAsync(1_000);
    expect(sockets).toHaveLength(2);
    client.teardown();
  });

  it("closes without a token, and after tear-down nothing reconnects", async () => {
    token = null;
    const client = connection();
    client.connect();
    sockets[0]!.open();
    await vi.advanceTimersByTimeAsync(0);
    expect(sockets[0]!.readyState).toBe(3);
    expect(sockets[0]!.sent).toEqual([]);
    client.teardown();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(sockets).toHaveLength(1);
  });
});
