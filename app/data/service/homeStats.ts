import { backendClient } from "../../core/backend";

export interface HomeStats {
  activeTables: number;
  totalTables: number;
  activeOrders: number;
  todayIncompleteOrders: number;
  todayCompletedOrders: number;
  /** Every order of the business day, as the closing report counts them, and the open ones by status. */
  todayOrders: number;
  todayPendingOrders: number;
  todayConfirmedOrders: number;
  pendingServiceRequests?: number;
}

interface HomeCounts {
  success?: boolean;
  message?: string;
  active_tables?: number;
  total_tables?: number;
  active_orders?: number;
  pending_service_requests?: number;
  today?: { total?: number; completed?: number; pending?: number; confirmed?: number };
}

const NONE: HomeStats = {
  activeTables: 0, totalTables: 0, activeOrders: 0, todayIncompleteOrders: 0, todayCompletedOrders: 0,
  todayOrders: 0, todayPendingOrders: 0, todayConfirmedOrders: 0,
};

/**
 * Dashboard figures, counted by the backend on the store's business day (today in the store's own time
 * zone, as the closing report reads it); figures it cannot give stay 0.
 */
export async function getHomeStats(merchantId: string | null | undefined): Promise<HomeStats | null> {
  if (!merchantId) return null;
  const { data, error } = await backendClient.rpc("get_home_counts", {});
  const counts = data as HomeCounts | null;
  if (error || !counts || counts.success === false) {
    console.warn("getHomeStats failed:", error?.message ?? counts?.message);
    return { ...NONE };
  }
  const today = counts.today ?? {};
  const pending = today.pending ?? 0;
  const confirmed = today.confirmed ?? 0;
  return {
    activeTables: counts.active_tables ?? 0,
    totalTables: counts.total_tables ?? 0,
    activeOrders: counts.active_orders ?? 0,
    todayIncompleteOrders: pending + confirmed,
    todayCompletedOrders: today.completed ?? 0,
    todayOrders: today.total ?? 0,
    todayPendingOrders: pending,
    todayConfirmedOrders: confirmed,
    pendingServiceRequests: counts.pending_service_requests ?? 0,
  };
}
