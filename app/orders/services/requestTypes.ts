import type { ServiceRequest } from "../../data";

export type ServiceRequestType = "GENERAL_SERVICE" | "REFILL_WATER" | "REQUEST_BILL" | "CLEAR_TABLE" | "ORDER_ASSISTANCE";

const ALIASES: Record<string, ServiceRequestType> = {
  BILL: "REQUEST_BILL",
  WAITER: "GENERAL_SERVICE",
  WATER: "REFILL_WATER",
  CLEAN: "CLEAR_TABLE",
  ASSISTANCE: "ORDER_ASSISTANCE",
};

export interface RequestTypeLook {
  /** A catalogue key for the known types, else the text to show as it is. */
  label: { key: string } | { text: string };
  icon: "user" | "glass-water" | "receipt" | "brush-cleaning" | "message-circle-question-mark" | "bell";
  background: string;
  color: string;
  /** The label chip's colours in both themes, dark enough to read on its tint. */
  chip: string;
}

const LOOKS: Record<ServiceRequestType, RequestTypeLook> = {
  GENERAL_SERVICE: { label: { key: "home.waiter" }, icon: "user", background: "rgba(0,122,255,0.12)", color: "#007AFF", chip: "bg-blue-100 text-blue-800 dark:bg-blue-500/20 dark:text-blue-200" },
  REFILL_WATER: { label: { key: "home.water" }, icon: "glass-water", background: "rgba(90,200,250,0.15)", color: "#32ADE6", chip: "bg-sky-100 text-sky-800 dark:bg-sky-500/20 dark:text-sky-200" },
  REQUEST_BILL: { label: { key: "home.bill" }, icon: "receipt", background: "rgba(255,149,0,0.12)", color: "#FF9500", chip: "bg-amber-100 text-amber-800 dark:bg-amber-500/20 dark:text-amber-200" },
  CLEAR_TABLE: { label: { key: "home.clear" }, icon: "brush-cleaning", background: "rgba(52,199,89,0.12)", color: "#34C759", chip: "bg-green-100 text-green-800 dark:bg-green-500/20 dark:text-green-200" },
  ORDER_ASSISTANCE: { label: { key: "home.assistance" }, icon: "message-circle-question-mark", background: "rgba(255,59,48,0.12)", color: "#FF3B30", chip: "bg-red-100 text-red-800 dark:bg-red-500/20 dark:text-red-200" },
};

const isKnown = (code: string): code is ServiceRequestType => code in LOOKS;

export function normalizeRequestType(type: unknown): string {
  if (typeof type !== "string" || !type) return "";
  const code = type.trim().toUpperCase().replace(/[\s-]/g, "_");
  return isKnown(code) ? code : (ALIASES[code] ?? code);
}

export function describeRequestType(type: unknown): RequestTypeLook {
  const code = normalizeRequestType(type);
  if (isKnown(code)) return LOOKS[code];
  const label = typeof type === "string" && type ? { text: type.replace(/_/g, " ") } : { key: "common.service" };
  return { label, icon: "bell", background: "rgba(134,134,139,0.12)", color: "#86868B", chip: "bg-slate-100 text-slate-700 dark:bg-slate-800 dark:text-slate-200" };
}

export const isUrgent = (request: Pick<ServiceRequest, "request_type_code">): boolean =>
  normalizeRequestType(request.request_type_code) === "ORDER_ASSISTANCE";

const statusOf = (request: ServiceRequest): string => String(request.status ?? "").toUpperCase();
const time = (value: unknown): number => (typeof value === "string" ? Date.parse(value) || 0 : 0);

/** Open requests: urgent first, then new before taken, then the longest waiting first. */
export function activeRequests(requests: readonly ServiceRequest[]): ServiceRequest[] {
  return requests
    .filter((r) => statusOf(r) === "PENDING" || statusOf(r) === "ACKNOWLEDGED")
    .sort(
      (a, b) =>
        Number(isUrgent(b)) - Number(isUrgent(a)) ||
        Number(statusOf(b) === "PENDING") - Number(statusOf(a) === "PENDING") ||
        time(a.created_at) - time(b.created_at),
    );
}

/** Completed requests, the latest completed first. */
export function historyRequests(requests: readonly ServiceRequest[]): ServiceRequest[] {
  return requests
    .filter((r) => statusOf(r) === "COMPLETED")
    .sort((a, b) => time(b.updated_at ?? b.created_at) - time(a.updated_at ?? a.created_at));
}
