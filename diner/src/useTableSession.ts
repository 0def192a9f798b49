import { useCallback, useEffect, useRef, useState } from "react";
import type { CartLine } from "../../shared/menu/lines";
import { orderLines } from "../../shared/menu/lines";
import { callDiner } from "./backend";
import { startLive } from "./live";
import type { DinerOrder, DinerTable } from "./types";

type Phase = { kind: "loading" } | { kind: "failed"; message: string } | { kind: "ready" } | { kind: "ended" };
type Requests = Record<string, string>;

const ENDED_MESSAGE = /order has been closed/;

/**
 * The table as this page knows it: the menu, the session it joined (none until a round opens one), its
 * order kept current by the gateway, and the calls for staff it made. Once staff reset the table the
 * page is `ended` and sends nothing more.
 */
export function useTableSession(token: string) {
  const [table, setTable] = useState<DinerTable | null>(null);
  const [phase, setPhase] = useState<Phase>({ kind: "loading" });
  const [order, setOrder] = useState<DinerOrder | null>(null);
  const [requests, setRequests] = useState<Requests>({});
  const [live, setLive] = useState(false);
  const session = useRef<string | null>(null);
  const liveRef = useRef<ReturnType<typeof startLive> | null>(null);

  const end = useCallback(() => {
    setPhase({ kind: "ended" });
    setOrder(null);
    liveRef.current?.stop();
  }, []);

  const freshTicket = useCallback(async () => {
    const answer = session.current
      ? await callDiner<{ live_ticket?: string; order: DinerOrder | null }>("diner_get_order", { p_token: token, p_session_id: session.current })
      : await callDiner<DinerTable>("diner_get_table", { p_token: token });
    if (answer.error !== null) {
      if (ENDED_MESSAGE.test(answer.error)) end();
      return null;
    }
    setOrder(answer.data.order);
    return answer.data.live_ticket ?? null;
  }, [token, end]);

  const load = useCallback(async () => {
    setPhase({ kind: "loading" });
    const answer = await callDiner<DinerTable>("diner_get_table", { p_token: token });
    if (answer.error !== null) return setPhase({ kind: "failed", message: answer.error });
    session.current = answer.data.session_id;
    setTable(answer.data);
    setOrder(answer.data.order);
    setPhase({ kind: "ready" });
    if (answer.data.live_ticket) {
      liveRef.current?.stop();
      liveRef.current = startLive(answer.data.live_ticket, freshTicket, {
        connected: () => setLive(true),
        disconnected: () => setLive(false),
        order: setOrder,
        request: (r) => setRequests((all) => ({ ...all, [r.request_type_code]: r.status })),
        ended: end,
      });
    }
  }, [token, freshTicket, end]);

  useEffect(() => {
    void load();
    return () => liveRef.current?.stop();
  }, [load]);

  const refused = (message: string) => {
    if (ENDED_MESSAGE.test(message)) end();
    return message;
  };

  /** Sends the cart as the session's next round; answers the backend's message when refused. */
  const sendRound = async (lines: readonly CartLine[]): Promise<string | null> => {
    const answer = await callDiner<{ session_id: string; live_ticket?: string }>("diner_submit_round", {
      p_token: token,
      p_items: orderLines(lines),
      p_session_id: session.current,
    });
    if (answer.error !== null) return refused(answer.error);
    if (session.current !== answer.data.session_id) {
      session.current = answer.data.session_id;
      if (answer.data.live_ticket) liveRef.current?.renew(answer.data.live_ticket);
    }
    const fresh = await callDiner<{ order: DinerOrder | null }>("diner_get_order", { p_token: token, p_session_id: session.current });
    if (fresh.error === null) setOrder(fresh.data.order);
    return null;
  };

  const callStaff = async (type: string): Promise<string | null> => {
    const answer = await callDiner<{ request_type_code: string }>("diner_call_staff", {
      p_token: token,
      p_request_type: type,
      p_session_id: session.current,
    });
    if (answer.error !== null) return refused(answer.error);
    setRequests((all) => ({ ...all, [answer.data.request_type_code]: "PENDING" }));
    return null;
  };

  return { table, phase, order, requests, live, reload: load, sendRound, callStaff };
}
