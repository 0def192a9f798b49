import { useCallback, useEffect, useRef, useState } from "react";
import type { CartLine } from "../../shared/menu/lines";
import { orderLines } from "../../shared/menu/lines";
import { callDiner, firstTableRead, type Refusal } from "./backend";
import { repriced, unavailableLines, withoutSent } from "./cart";
import { startLive } from "./live";
import { saveCart, savedCart } from "./savedCart";
import type { DinerOrder, DinerTable } from "./types";
import { deliver, forget, newKey, pendingWrites, remember, type PendingWrite } from "./writes";

/** The table a party moved to, as its phone at the old table shows it. */
export type MovedTable = { table_number: string; display_name: string | null };
type Phase = { kind: "loading" } | { kind: "failed"; refusal: Refusal } | { kind: "ready" } | { kind: "ended" } | { kind: "moved"; table: MovedTable };
type Requests = Record<string, string>;
/**
 * A session's order; `ended` once the session is over, when no live ticket comes with it; `moved_to`
 * once the party moved to another table (`table_id`), whose live ticket comes with it.
 */
type SessionOrder = { order: DinerOrder | null; ended?: boolean; live_ticket?: string; table_id?: string; moved_to?: MovedTable };

/** Where the last round stands: on its way, sent but unanswered (being checked), stored, or refused. */
export type RoundState = { kind: "idle" | "sending" | "checking" | "sent" } | { kind: "refused"; refusal: Refusal };

const ended = (refusal: Refusal) => refusal.code === "session_ended";
const ROUND = "diner_submit_round";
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
 * The table as this page knows it: the menu, the session it joined (none until a round opens one), its
 * order kept current by the gateway, the cart (kept across a reload of the same session) and the calls
 * for staff it made. Every write keeps its key until its answer arrives, across retries and a reload.
 * Once staff reset the table the page is `ended` and sends nothing more.
 */
export function useTableSession(token: string) {
  const [table, setTable] = useState<DinerTable | null>(null);
  const [phase, setPhase] = useState<Phase>({ kind: "loading" });
  const [order, setOrder] = useState<DinerOrder | null>(null);
  const [requests, setRequests] = useState<Requests>({});
  const [checkingCalls, setCheckingCalls] = useState<Record<string, boolean>>({});
  const [live, setLive] = useState(false);
  const [cart, setCart] = useState<CartLine[]>([]);
  const [round, setRound] = useState<RoundState>({ kind: "idle" });
  const [sessionId, setSessionId] = useState<string | null>(null);
  const session = useRef<string | null>(null);
  const liveRef = useRef<ReturnType<typeof startLive> | null>(null);
  const stopped = useRef(false);
  const inFlight = useRef(new Set<string>());
  const cartLoaded = useRef(false);
  const roundBusy = useRef(false);
  const menuReads = useRef<"idle" | "reading" | "again">("idle");
  const listen = useRef<(ticket: string) => void>(() => undefined);
  const followed = useRef<string | null>(null);

  const joinSession = useCallback((id: string | null) => {
    session.current = id;
    setSessionId(id);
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
    if (fresh.data.ended) closeWith(fresh.data.order);
    else if (!follow(fresh.data)) setOrder(fresh.data.order);
  }, [readOrder, closeWith, follow]);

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
        setCart((lines) => repriced(lines, fresh.data.menu.items));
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
    return answer.data.live_ticket ?? null;
  }, [token, end, readOrder, closeWith, noteMove]);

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

  const runRound = useCallback(async (write: PendingWrite): Promise<boolean> => {
    if (roundBusy.current) return false;
    roundBusy.current = true;
    setRound({ kind: "sending" });
    const answer = await send<{ session_id: string; live_ticket?: string }>(write, () => setRound({ kind: "checking" }));
    roundBusy.current = false;
    if (answer === null) return false;
    if (answer.error !== null) {
      setRound({ kind: "refused", refusal: refused(answer) });
      void refreshMenu();
      return false;
    }
    setCart((lines) => withoutSent(lines, (write.lines ?? []) as CartLine[]));
    if (!session.current) {
      joinSession(answer.data.session_id);
      if (answer.data.live_ticket) liveRef.current?.renew(answer.data.live_ticket);
    }
    setRound({ kind: "sent" });
    await refreshOrder();
    return true;
  }, [send, refused, joinSession, refreshOrder, refreshMenu]);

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
    if (!cartLoaded.current) {
      cartLoaded.current = true;
      setCart(savedCart(localStorage, token, answer.data.session_id, Date.now()));
    }
    setTable(answer.data);
    setOrder(answer.data.order);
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
      else void (write.name === ROUND ? runRound(write) : runCall(write));
    }
  }, [token, freshTicket, end, joinSession, refreshOrder, refreshMenu, runRound, runCall]);

  useEffect(() => {
    stopped.current = false;
    void load();
    return () => {
      stopped.current = true;
      liveRef.current?.stop();
    };
  }, [load]);

  useEffect(() => {
    if (cartLoaded.current) saveCart(localStorage, token, sessionId, cart, Date.now());
  }, [token, sessionId, cart]);

  const updateCart = useCallback((change: (lines: CartLine[]) => CartLine[]) => {
    setCart(change);
    setRound((r) => (r.kind === "sent" || r.kind === "refused" ? { kind: "idle" } : r));
  }, []);

  const unavailable = unavailableLines(cart, table?.menu.items ?? []);

  /**
   * Sends the cart as the session's next round, without the lines the menu no longer serves (they
   * leave the cart with the round); a round already on its way ignores this. True once stored.
   */
  const sendRound = async (): Promise<boolean> => {
    const lines = cart.filter((l) => !unavailable.has(l.key));
    if (roundBusy.current || lines.length === 0) return false;
    const write: PendingWrite = { key: newKey(), name: ROUND, args: { p_token: token, p_items: orderLines(lines), p_session_id: session.current }, lines: cart };
    remember(localStorage, token, write);
    return runRound(write);
  };

  const callStaff = async (type: string): Promise<Refusal | null> => {
    const write: PendingWrite = { key: newKey(), name: CALL, args: { p_token: token, p_request_type: type, p_session_id: session.current } };
    remember(localStorage, token, write);
    return runCall(write);
  };

  return { table, phase, order, requests, checkingCalls, live, cart, unavailable, updateCart, round, reload: load, sendRound, callStaff };
}
