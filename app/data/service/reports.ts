import { backendClient } from "../../core/backend";

/** Money arrives as JSON numbers with at most two decimals. */
export interface DayReport {
  business_date: string;
  time_zone: string;
  orders: { total: number; completed: number; open: number; cancelled: number };
  covers: number;
  totals: { payments: number; net_sales: number; discounts: number; taxes: number; settled: number; tips: number; collected: number };
  payments: { method: string; count: number; amount: number; tips: number }[];
  categories: { name: string | null; quantity: number; amount: number }[];
  hours: { hour: number; amount: number; payments: number }[];
  voids: { order_id: string; order_number: string; table_number: string | null; amount: number; reason: string | null; at: string | null; by: string | null }[];
  cancelled_lines: { order_id: string; order_number: string; table_number: string | null; item_name: string; quantity: number; amount: number; at: string | null; by: string | null }[];
}

type Answer<T> = { data: T; error: null } | { data: null; error: string };

const failure = (error: string): Answer<never> => ({ data: null, error });

/** The closing report of a business day (YYYY-MM-DD in the store's zone), computed by the backend. */
export async function getDayReport(businessDate: string | null | undefined): Promise<Answer<DayReport>> {
  if (!businessDate || !/^\d{4}-\d{2}-\d{2}$/.test(businessDate)) return failure("Missing business date");
  const { data, error } = await backendClient.rpc("get_day_report", { p_business_date: businessDate });
  if (error) return failure(error.message);
  const answer = data as (DayReport & { success?: boolean; message?: string }) | null;
  if (!answer?.success) return failure(answer?.message || "The report could not be computed");
  return { data: answer, error: null };
}
