import { useCallback, useEffect, useRef, useState } from "react";
import type { OrderLineRequest } from "../../shared/menu/lines";
import { callDiner, firstTableRead, type Refusal } from "./backend";
import { startLive } from "./live";
import { phoneId, phoneNumber, savePhoneNumber } from "./phone";
import type { DinerOrder, DinerTable, SharedCart } from "./types";
import { deliver, forget, newKey, pendingWrites, remember, type PendingWrite } from "./writes";

/** The table a party moved to, or whose bill its own was merged into, as its phone at the old table shows it. */
export type MovedTable = { table_number: string; display_name: string | null; merged?: boolean };
type Phase = { kind: "loading" } | { kind: "failed"; refusal: Refusal } | { kind: "ready" } | { kind: "ended" } | { kind: "moved"; table: MovedTable };
type Requests = Record<string, string>;
/**
 * A session's order and cart; `ended` once the session is over, when no live ticket comes with it;
 * `moved_to` once the party moved to another table (`table_id`) or its bill was merged into that
 * table's, whose live ticket comes with it.
 */
type SessionOrder = {
  order: DinerOrder | null; cart?: SharedCart | null; ended?: boolean; live_ticket?: string; table_id?: string; moved_to?: MovedTable;
};
/** What a cart write or a send answers: the cart after it, and the session it opened or joined. */
type CartAnswer = { session_id: string; cart: SharedCart; you?: number; live_ticket?: string };

/** Where the last round stands: on its way, sent but unanswered (being checked), stored, or refused. */
export type RoundState = { kind: "idle" | "sending" | "checking" | "sent" } | { kind: "refused"; refusal: Refusal };

const ended = (refusal: Refusal) => refusal.code === "session_ended";
const ROUND = "diner_send_cart";
const CART_WRITES = new Set(["diner_cart_add", "diner_cart_set_quantity"]);
const CALL = "diner_call_staff";

/** Resolves after `ms`, or as soon as the phone is back online. */
function pause(ms: number): Promise<void> {
  return new Promise((resolve) => {
    const done = () => {
      clearTimeout(timer);
      window.removeEventListener("online", done);
      resolve();
    };
    const timer = setTimeout(done, ms);
    window.addEventListener("online", done);
  });
}

/**
 * The table as this page knows it: the menu, the session it joined (none until a first line opens one),
 * its order and the table's shared cart, both kept current by the gateway, and the calls for staff it
 * made. Every write keeps its key until its answer arrives, across retries and a reload. Once staff
 * reset the table the page is `ended` and sends nothing more.
 */
export function useTableSession(token: string) {
  const [table, setTable] = useState<DinerTable | null>(null);
  const [phase, setPhase] = useState<Phase>({ kind: "loading" });
  const [order, setOrder] = useState<DinerOrder | null>(null);
  const [requests, setRequests] = useState<Requests>({});
  const [checkingCalls, setCheckingCalls] = useState<Record<string, boolean>>({});
  const [live, setLive] = useState(false);
  const [cart, setCart] = useState<SharedCart | null>(null);
  const [you, setYou] = useState<number | null>(null);
  const [cartWrites, setCartWrites] = useState({ pending: 0, checking: false, refused: null as Refusal | null });
  const [round, setRound] = useState<RoundState>({ kind: "idle" });
  const session = useRef<string | null>(null);
  const liveRef = useRef<ReturnType<typeof startLive> | null>(null);
  const stopped = useRef(false);
  const inFlight = useRef(new Set<string>());
  const roundBusy = useRef(false);
  const menuReads = useRef<"idle" | "reading" | "again">("idle");
  const listen = useRef<(ticket: string) => void>(() => undefined);
  const followed = useRef<string | null>(null);

  const joinSession = useCallback((id: string | null) => {
    session.current = id;
    setYou(phoneNumber(localStorage, token, id));
  }, [token]);

  /** Answers and live messages may cross: the cart with the later version wins. */
  const takeCart = useCallback((next: SharedCart | null | undefined) => {
    if (next) setCart((known) => (known && known.version > next.version ? known : next));
  }, []);

  /** The session is over: the page sends nothing more and keeps the order as it ended (paid, completed
   * or cancelled), so the diner reads how it ended. */
  const closeWith = useCallback((last: DinerOrder | null) => {
    stopped.current = true;
    setPhase({ kind: "ended" });
    setOrder(last);
    liveRef.current?.stop();
  }, []);

  /** The party sits at another table now: the page shows it there and sends nothing more from this code. */
  const noteMove = useCallback((answer: SessionOrder) => {
    stopped.current = true;
    followed.current = answer.table_id ?? null;
    setPhase({ kind: "moved", table: answer.moved_to! });
  }, []);

  /** Follows a moved party's order, live at its new table; false when the answer is no move. */
  const follow = useCallback((answer: SessionOrder) => {
    if (!answer.moved_to) return false;
    const elsewhere = answer.table_id !== followed.current;
    noteMove(answer);
    setOrder(answer.order);
    if (elsewhere && answer.live_ticket) listen.current(answer.live_ticket);
    return true;
  }, [noteMove]);

  const readOrder = useCallback(
    () => callDiner<SessionOrder>("diner_get_order", { p_token: token, p_session_id: session.current }),
    [token],
  );

  const end = useCallback(async () => {
    closeWith(null);
    if (!session.current) return;
    const last = await readOrder();
    if (last.error === null && !follow(last.data)) closeWith(last.data.order);
  }, [closeWith, readOrder, follow]);

  const refreshOrder = useCallback(async () => {
    if (!session.current) return;
    const fresh = await readOrder();
    if (fresh.error !== null) return;
    if (fresh.data.ended) return closeWith(fresh.data.order);
    takeCart(fresh.data.cart);
    if (!follow(fresh.data)) setOrder(fresh.data.order);
  }, [readOrder, closeWith, follow, takeCart]);

  /** Reads the menu again after the store changed it; changes meanwhile make one more read. */
  const refreshMenu = useCallback(async () => {
    if (menuReads.current !== "idle") {
      menuReads.current = "again";
      return;
    }
    do {
      menuReads.current = "reading";
      const fresh = await callDiner<DinerTable>("diner_get_table", { p_token: token });
      if (fresh.error === null) {
        setTable((known) => (known ? { ...known, merchant: fresh.data.merchant, menu: fresh.data.menu } : known));
      }
    } while ((menuReads.current as string) === "again");
    menuReads.current = "idle";
  }, [token]);

  const freshTicket = useCallback(async () => {
    const answer = session.current ? await readOrder() : await callDiner<DinerTable>("diner_get_table", { p_token: token });
    if (answer.error !== null) {
      if (ended(answer)) void end();
      return null;
    }
    if ("ended" in answer.data && answer.data.ended) {
      closeWith(answer.data.order);
      return null;
    }
    if ("moved_to" in answer.data && answer.data.moved_to) noteMove(answer.data);
    setOrder(answer.data.order);
    takeCart(answer.data.cart);
    return answer.data.live_ticket ?? null;
  }, [token, end, readOrder, closeWith, noteMove, takeCart]);

  const refused = useCallback((refusal: Refusal): Refusal => {
    if (ended(refusal)) void end();
    return refusal;
  }, [end]);

  /** Delivers a write once per page however often it is asked; null when the page stopped first. */
  const send = useCallback(async <T,>(write: PendingWrite, checking: () => void) => {
    if (inFlight.current.has(write.key)) return null;
    inFlight.current.add(write.key);
    try {
      const answer = await deliver<T>(write, {
        call: (w) => callDiner(w.name, w.args, w.key),
        checking,
        wait: pause,
        stopped: () => stopped.current,
      });
      if (answer !== null) forget(localStorage, token, write.key);
      return answer;
    } finally {
      inFlight.current.delete(write.key);
    }
  }, [token]);

  /** A write's answer names the session it opened or joined: the page follows it from then on. */
  const joinAnswered = useCallback((answer: CartAnswer) => {
    if (session.current) return;
    joinSession(answer.session_id);
    if (answer.live_ticket) liveRef.current?.renew(answer.live_ticket);
  }, [joinSession]);

  const runRound = useCallback(async (write: PendingWrite): Promise<boolean> => {
    if (roundBusy.current) return false;
    roundBusy.current = true;
    setRound({ kind: "sending" });
    const answer = await send<CartAnswer>(write, () => setRound({ kind: "checking" }));
    roundBusy.current = false;
    if (answer === null) return false;
    if (answer.error !== null) {
      setRound({ kind: "refused", refusal: refused(answer) });
      void refreshMenu();
      void refreshOrder();
      return false;
    }
    takeCart(answer.data.cart);
    joinAnswered(answer.data);
    setRound({ kind: "sent" });
    await refreshOrder();
    return true;
  }, [send, refused, joinAnswered, takeCart, refreshOrder, refreshMenu]);

  /** A change to the table's cart; a refusal (an item sold out meanwhile, a bound) is shown until the next change. */
  const runCartWrite = useCallback(async (write: PendingWrite) => {
    setCartWrites((w) => ({ ...w, pending: w.pending + 1, refused: null }));
    const answer = await send<CartAnswer>(write, () => setCartWrites((w) => ({ ...w, checking: true })));
    setCartWrites((w) => ({ pending: w.pending - 1, checking: w.pending > 1 && w.checking, refused: answer?.error ? refused(answer) : w.refused }));
    if (answer === null) return;
    if (answer.error !== null) return void refreshMenu();
    takeCart(answer.data.cart);
    joinAnswered(answer.data);
    if (answer.data.you !== undefined) {
      savePhoneNumber(localStorage, token, answer.data.session_id, answer.data.you);
      setYou(answer.data.you);
    }
  }, [send, refused, refreshMenu, takeCart, joinAnswered, token]);

  const runCall = useCallback(async (write: PendingWrite): Promise<Refusal | null> => {
    const type = String(write.args.p_request_type);
    const answer = await send<{ request_type_code: string }>(write, () => setCheckingCalls((all) => ({ ...all, [type]: true })));
    setCheckingCalls((all) => ({ ...all, [type]: false }));
    if (answer === null) return null;
    if (answer.error !== null) return refused(answer);
    setRequests((all) => ({ ...all, [answer.data.request_type_code]: "PENDING" }));
    return null;
  }, [send, refused]);

  const load = useCallback(async () => {
    setPhase({ kind: "loading" });
    followed.current = null;
    const answer = await firstTableRead<DinerTable>(token);
    if (answer.error !== null) return setPhase({ kind: "failed", refusal: answer });
    joinSession(answer.data.session_id);
    setTable(answer.data);
    setOrder(answer.data.order);
    takeCart(answer.data.cart);
    setPhase({ kind: "ready" });
    listen.current = (ticket) => {
      liveRef.current?.stop();
      liveRef.current = startLive(ticket, freshTicket, {
        connected: () => {
          setLive(true);
          // A page following a moved party may have missed a change while it changed sockets.
          if (followed.current) void refreshOrder();
        },
        disconnected: () => setLive(false),
        order: setOrder,
        cart: takeCart,
        request: (r) => setRequests((all) => ({ ...all, [r.request_type_code]: r.status })),
        joined: (id) => {
          if (session.current) return;
          joinSession(id);
          void refreshOrder();
        },
        menu: () => void refreshMenu(),
        ended: () => void end(),
      });
    };
    if (answer.data.live_ticket) listen.current(answer.data.live_ticket);
    for (const write of pendingWrites(localStorage, token)) {
      // A write of a session staff have since closed is that session's: it goes no further.
      const of = write.args.p_session_id;
      if (of && of !== answer.data.session_id) forget(localStorage, token, write.key);
      else if (write.name === ROUND) void runRound(write);
      else if (CART_WRITES.has(write.name)) void runCartWrite(write);
      else void runCall(write);
    }
  }, [token, freshTicket, end, joinSession, takeCart, refreshOrder, refreshMenu, runRound, runCartWrite, runCall]);

  useEffect(() => {
    stopped.current = false;
    void load();
    return () => {
      stopped.current = true;
      liveRef.current?.stop();
    };
  }, [load]);

  /** A change by this phone ends what the last round's message said. */
  const writeCart = (name: string, args: Record<string, unknown>) => {
    setRound((r) => (r.kind === "sent" || r.kind === "refused" ? { kind: "idle" } : r));
    const write: PendingWrite = { key: newKey(), name, args: { p_token: token, ...args, p_session_id: session.current } };
    remember(localStorage, token, write);
    return runCartWrite(write);
  };

  const addToCart = (line: OrderLineRequest) => writeCart("diner_cart_add", { p_line: line, p_phone: phoneId(localStorage, token) });

  const setLineQuantity = (lineId: string, quantity: number) => writeCart("diner_cart_set_quantity", { p_line_id: lineId, p_quantity: quantity });

  /**
   * Sends the table's cart, as this phone shows it, as the session's next round; `leaveOut` are the
   * lines it shows as no longer served, which leave the cart with the round. A round already on its
   * way ignores this. True once stored.
   */
  const sendRound = async (leaveOut: readonly string[]): Promise<boolean> => {
    if (roundBusy.current || !cart || cart.lines.length === leaveOut.length) return false;
    const write: PendingWrite = { key: newKey(), name: ROUND, args: { p_token: token, p_version: cart.version, p_leave_out: leaveOut, p_session_id: session.current } };
    remember(localStorage, token, write);
    return runRound(write);
  };

  const callStaff = async (type: string): Promise<Refusal | null> => {
    const write: PendingWrite = { key: newKey(), name: CALL, args: { p_token: token, p_request_type: type, p_session_id: session.current } };
    remember(localStorage, token, write);
    return runCall(write);
  };

  return { table, phase, order, requests, checkingCalls, live, cart, you, cartWrites, addToCart, setLineQuantity, round, reload: load, sendRound, callStaff };
}
