import { markGateway } from "./liveStatus";

export const KEEP_ALIVE_MS = 30_000;
export const FIRST_RECONNECT_MS = 1_000;
export const RECONNECT_CAP_MS = 30_000;
export const STABLE_CONNECTION_MS = 10_000;
export const TOKEN_RENEWAL_MS = 3_000_000;
export const TOKEN_REJECTED_CODE = 4001;

export interface SocketLike {
  readyState: number;
  send(data: string): void;
  close(code?: number): void;
  onopen: ((ev: unknown) => void) | null;
  onclose: ((ev: { code: number }) => void) | null;
  onmessage: ((ev: { data: unknown }) => void) | null;
  onerror: ((ev: unknown) => void) | null;
}

export interface GatewayDeps {
  url: string;
  createSocket: (url: string) => SocketLike;
  accessToken: () => Promise<string | null>;
  refreshSession: () => Promise<unknown>;
  onMessage: (data: unknown) => void;
}

const OPEN = 1;

/** One gateway connection with keep-alive, token renewal and reconnection with back-off. */
export class GatewayConnection {
  private socket: SocketLike | null = null;
  private alive = true;
  private delay = FIRST_RECONNECT_MS;
  private openedAt: number | null = null;
  private reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  private keepAliveTimer: ReturnType<typeof setInterval> | null = null;
  private renewalTimer: ReturnType<typeof setInterval> | null = null;

  constructor(private readonly deps: GatewayDeps) {}

  connect(): void {
    this.clearTimers();
    console.log("[GatewayWS] connecting to", this.deps.url);
    let socket: SocketLike;
    try {
      socket = this.deps.createSocket(this.deps.url);
    } catch (err) {
      console.warn("[GatewayWS] could not open socket:", err);
      this.scheduleReconnect();
      return;
    }
    this.socket = socket;
    socket.onopen = () => void this.opened(socket);
    socket.onmessage = (ev) => this.deps.onMessage(ev.data);
    socket.onerror = () => undefined;
    socket.onclose = (ev) => void this.closed(socket, ev.code);
  }

  /** Ends the cycle for good: no reconnect follows. */
  teardown(): void {
    this.alive = false;
    this.clearTimers();
    const socket = this.socket;
    this.socket = null;
    try {
      socket?.close();
    } catch {
      // Already closed.
    }
  }

  private async opened(socket: SocketLike): Promise<void> {
    console.log("[GatewayWS] connected, authenticating...");
    // The delay is not reset here: a connection that keeps dropping soon after opening must back off.
    this.openedAt = Date.now();
    const token = await this.deps.accessToken();
    if (socket !== this.socket || !this.alive) return;
    if (!token) {
      console.log("[GatewayWS] no auth token available, closing");
      socket.close();
      return;
    }
    socket.send(JSON.stringify({ type: "auth", token }));
    this.keepAliveTimer = setInterval(() => {
      if (socket.readyState === OPEN) socket.send("ping");
    }, KEEP_ALIVE_MS);
    this.renewalTimer = setInterval(() => void this.renew(socket), TOKEN_RENEWAL_MS);
  }

  private async renew(socket: SocketLike): Promise<void> {
    if (socket.readyState !== OPEN) return;
    const token = await this.deps.accessToken();
    if (token && socket.readyState === OPEN) socket.send(JSON.stringify({ type: "auth", token }));
  }

  private async closed(socket: SocketLike, code: number): Promise<void> {
    if (socket !== this.socket) return;
    markGateway("disconnected");
    this.clearTimers();
    if (!this.alive) return;
    console.warn(`[GatewayWS] closed (code=${code})`);
    if (code === TOKEN_REJECTED_CODE) {
      console.log("[GatewayWS] auth rejected, refreshing token before reconnect");
      try {
        await this.deps.refreshSession();
      } catch (err) {
        console.warn("[GatewayWS] token refresh failed:", err);
      }
    }
    this.scheduleReconnect();
  }

  private scheduleReconnect(): void {
    if (!this.alive) return;
    if (this.openedAt === null || Date.now() - this.openedAt > STABLE_CONNECTION_MS) this.delay = FIRST_RECONNECT_MS;
    const delay = this.delay;
    console.log(`[GatewayWS] retry in ${delay}ms`);
    this.reconnectTimer = setTimeout(() => {
      this.reconnectTimer = null;
      if (this.alive) this.connect();
    }, delay);
    this.delay = Math.min(this.delay * 2, RECONNECT_CAP_MS);
  }

  private clearTimers(): void {
    if (this.reconnectTimer) clearTimeout(this.reconnectTimer);
    if (this.keepAliveTimer) clearInterval(this.keepAliveTimer);
    if (this.renewalTimer) clearInterval(this.renewalTimer);
    this.reconnectTimer = this.keepAliveTimer = this.renewalTimer = null;
  }
}
