import { useCallback, useEffect, useRef, useState } from "react";
import { api, type Order } from "../../data";

/** The newest order of a table's session, read again whenever the session or any order changes. */
export function useSessionOrder(sessionId: string | null | undefined, merchantId: string | null | undefined) {
  const [order, setOrder] = useState<Order | null>(null);
  const [loading, setLoading] = useState(false);
  const generation = useRef(0);
  const load = useCallback(async () => {
    const mine = ++generation.current;
    if (!sessionId || !merchantId) {
      setOrder(null);
      setLoading(false);
      return;
    }
    setLoading(true);
    const { data, error } = await api.getSessionOrder(sessionId);
    if (mine !== generation.current) return;
    if (error) console.error("Failed to fetch order in modal:", error);
    setOrder(error ? null : data);
    setLoading(false);
  }, [sessionId, merchantId]);
  useEffect(() => void load(), [load]);
  // A panel left open follows the order as diners add rounds and staff cancel lines or take payment.
  useEffect(() => {
    const reload = () => void load();
    window.addEventListener("invalidate-orders", reload);
    return () => window.removeEventListener("invalidate-orders", reload);
  }, [load]);
  const clear = useCallback(() => {
    generation.current++;
    setOrder(null);
    setLoading(false);
  }, []);
  return { order, loading, clear };
}
