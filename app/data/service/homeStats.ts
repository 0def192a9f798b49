import { backendClient } from "../../core/backend";
import { merchantTimeZone } from "./merchantCache";

export interface HomeStats {
  activeTables: number;
  totalTables: number;
  activeOrders: number;
  todayIncompleteOrders: number;
  todayCompletedOrders: number;
  pendingServiceRequests?: number;
}

/** Year-month-day of an instant in an IANA zone. */
export function dateInZone(at: Date, timeZone: string): string {
  const parts = new Intl.DateTimeFormat("en-CA", { timeZone, year: "numeric", month: "2-digit", day: "2-digit" }).formatToParts(at);
  const get = (type: string) => parts.find((p) => p.type === type)?.value ?? "";
  return `${get("year")}-${get("month")}-${get("day")}`;
}

function todayInStoreZone(): string {
  try {
    return dateInZone(new Date(), merchantTimeZone());
  } catch {
    return dateInZone(new Date(), "UTC");
  }
}

async function count(table: string, filters: (q: ReturnType<typeof backendClient.from>) => ReturnType<typeof backendClient.from>) {
  const { count: n, error } = await filters(backendClient.from(table).select("*", { count: "exact", head: true }));
  if (error) throw new Error(error.message);
  return n;
}

/** Dashboard figures; a failing step ends the sequence with what was gathered so far. */
export async function getHomeStats(merchantId: string | null | undefined): Promise<HomeStats | null> {
  if (!merchantId) return null;
  const stats: HomeStats = { activeTables: 0, totalTables: 0, activeOrders: 0, todayIncompleteOrders: 0, todayCompletedOrders: 0 };
  try {
    const { data, error } = await backendClient.from("tables").select("status").eq("merchant_id", merchantId).eq("is_active", true);
    if (error) throw new Error(error.message);
    const tables = (data as { status?: string }[] | null) ?? [];
    stats.totalTables = tables.length;
    stats.activeTables = tables.filter((t) => t.status === "ACTIVE").length;
    const today = todayInStoreZone();
    const ofMerchant = (q: ReturnType<typeof backendClient.from>) => q.eq("merchant_id", merchantId);
    stats.todayIncompleteOrders = (await count("orders", (q) => ofMerchant(q).eq("business_date", today).in("status", ["PENDING", "CONFIRMED"]))) ?? 0;
    stats.todayCompletedOrders = (await count("orders", (q) => ofMerchant(q).eq("business_date", today).eq("status", "COMPLETED"))) ?? 0;
    // A store reset removes requests softly; those are no longer waiting for anyone.
    const pending = await count("service_requests", (q) => ofMerchant(q).eq("status", "PENDING").is("deleted_at", null));
    if (pending !== null && pending !== undefined) stats.pendingServiceRequests = pending;
    stats.activeOrders = (await count("orders", (q) => ofMerchant(q).in("status", ["PENDING", "CONFIRMED"]))) ?? 0;
  } catch (err) {
    console.warn("getHomeStats stopped early:", err);
  }
  return stats;
}
