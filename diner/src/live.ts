import { deployment } from "./config";
import type { DinerOrder, SharedCart } from "./types";

export interface LiveHandlers {
  connected(): void;
  order(order: DinerOrder | null): void;
  /** The table's cart changed (a phone added, changed or sent it). */
  cart(cart: SharedCart): void;
  request(request: { id: string; request_type_code: string; status: string }): void;
  /** A session opened at the table after this page joined with none: the party's order to follow. */
  joined(sessionId: string): void;
  /** The store changed its menu: read it again. */
  menu(): void;
  ended(): void;
  disconnected(): void;
}

const PING_MS = 30_000;
const ENDED = 4002;

/**
 * One socket for the table session named by the ticket. It reconnects from 1 s doubling to 30 s,
 * asking for a fresh ticket each time (the old one may have expired); `renew` sends a newer ticket
 * on the open socket, as after the page's first round opened a session.
 */
export function startLive(firstTicket: string, freshTicket: () => Promise<string | null>, on: LiveHandlers) {
  let ticket = firstTicket;
  let socket: WebSocket | null = null;
  let delay = 1000;
  let stopped = false;
  let ping: ReturnType<typeof setInterval> | undefined;

  const open = () => {
    const ws = new WebSocket(deployment().webSocketUrl);
    socket = ws;
    ws.onopen = () => {
      ws.send(JSON.stringify({ type: "diner", ticket }));
      ping = setInterval(() => ws.readyState === WebSocket.OPEN && ws.send("ping"), PING_MS);
    };
    ws.onmessage = (event) => {
      if (event.data === "pong") return;
      let message: { type?: string; order?: DinerOrder | null; cart?: SharedCart; session_id?: string | null; request?: { id: string; request_type_code: string; status: string } };
      try {
        message = JSON.parse(String(event.data));
      } catch {
        return;
      }
      if (message.type === "CONNECTED") {
        delay = 1000;
        on.connected();
      } else if (message.type === "DINER_ORDER") on.order(message.order ?? null);
      else if (message.type === "DINER_CART" && message.cart) on.cart(message.cart);
      else if (message.type === "DINER_REQUEST" && message.request) on.request(message.request);
      else if (message.type === "DINER_TABLE" && message.session_id) on.joined(message.session_id);
      else if (message.type === "DINER_MENU") on.menu();
      else if (message.type === "SESSION_ENDED") on.ended();
    };
    ws.onclose = (event) => {
      clearInterval(ping);
      if (stopped) return;
      if (event.code === ENDED) return on.ended();
      on.disconnected();
      setTimeout(async () => {
        if (stopped) return;
        ticket = (await freshTicket()) ?? ticket;
        if (!stopped) open();
      }, delay);
      delay = Math.min(delay * 2, 30_000);
    };
  };
  open();

  return {
    renew(next: string) {
      ticket = next;
      if (socket?.readyState === WebSocket.OPEN) socket.send(JSON.stringify({ type: "diner", ticket }));
    },
    stop() {
      stopped = true;
      clearInterval(ping);
      socket?.close();
    },
  };
}
