// A loopback TCP proxy in front of the backend that a test can cut, or make lose the answers of
// requests the backend did process (Node only).
import { createServer, connect, type Server, type Socket } from "node:net";
import type { AddressInfo } from "node:net";

export type ProxyMode = "pass" | "down" | "lose-answers";

export interface CutProxy {
  url: string;
  setMode(mode: ProxyMode): void;
  /** Requests whose answers were thrown away so far. */
  lostAnswers(): number;
  close(): Promise<void>;
}

export async function startCutProxy(target: string): Promise<CutProxy> {
  const { hostname, port } = new URL(target);
  let mode: ProxyMode = "pass";
  let lost = 0;
  const sockets = new Set<Socket>();
  const track = (s: Socket) => {
    sockets.add(s);
    s.on("close", () => sockets.delete(s));
    s.on("error", () => s.destroy());
  };

  const server: Server = createServer((client) => {
    track(client);
    if (mode === "down") {
      client.destroy();
      return;
    }
    const upstream = connect(Number(port), hostname);
    track(upstream);
    const dropping = mode === "lose-answers";
    client.on("data", (d) => upstream.write(d));
    upstream.on("data", (d) => {
      if (dropping) {
        lost++;
        client.destroy();
        upstream.destroy();
      } else {
        client.write(d);
      }
    });
    client.on("close", () => upstream.end());
    upstream.on("close", () => client.end());
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port: own } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${own}`,
    setMode(next) {
      if (next === mode) return;
      mode = next;
      // Pooled keep-alive connections would otherwise carry on in the old mode.
      for (const s of sockets) s.destroy();
    },
    lostAnswers: () => lost,
    close: () =>
      new Promise<void>((resolve) => {
        for (const s of sockets) s.destroy();
        server.close(() => resolve());
      }),
  };
}
