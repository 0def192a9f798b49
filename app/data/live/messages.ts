import type { PosTable, ServiceRequest } from "../store/records";
import { applyRemoteRow, invalidateDomains, invalidateRows } from "../sync";
import { alertArrival, alertsAsNewOrder, standingAlerts } from "./alerts";
import { markGateway } from "./liveStatus";
import { createOrderLoader } from "./orderLoads";

type Record_ = { id?: string; [field: string]: unknown };

export interface GatewayMessage {
  type?: string;
  record?: Record_;
  event_type?: string;
  merchant_id?: string;
  message?: string;
  events_missed?: boolean;
}

function parse(raw: unknown): GatewayMessage | null {
  if (typeof raw !== "string") return null;
  try {
    const value: unknown = JSON.parse(raw);
    return value && typeof value === "object" ? (value as GatewayMessage) : null;
  } catch {
    return null;
  }
}

const loadOrder = createOrderLoader();

async function guarded(type: string, work: () => Promise<void>): Promise<void> {
  try {
    await work();
  } catch (err) {
    console.error(`[GatewayWS] local store update failed for ${type}:`, err);
  }
}

/**
 * Turns one gateway message into a local-store write, invalidation events and, for new arrivals, an
 * alert; an admission is handed to `admitted` with the gateway's word on whether events were dropped.
 */
export async function handleGatewayMessage(raw: unknown, admitted: (eventsMissed: boolean) => Promise<void>): Promise<void> {
  const message = parse(raw);
  const record = message?.record;
  switch (message?.type) {
    case "ORDER_NEW":
    case "ORDER_UPDATED":
      if (!record?.id) return;
      await guarded(message.type, () => loadOrder({ ...record, id: String(record.id) }));
      invalidateDomains(["orders"]);
      if (message.type === "ORDER_NEW" && alertsAsNewOrder(record.status)) alertArrival("order", [{ id: record.id, status: String(record.status) }]);
      else standingAlerts.observe(record.id, String(record.status ?? ""));
      return;
    case "SERVICE_REQUEST":
      if (!record?.id) return;
      await guarded(message.type, () => applyRemoteRow("serviceRequests", record as ServiceRequest));
      invalidateDomains(["service_requests"]);
      if (message.event_type === "INSERT") alertArrival("serviceRequest", [{ id: record.id, status: String(record.status ?? "") }]);
      else standingAlerts.observe(record.id, record.deleted_at ? "REMOVED" : String(record.status ?? ""));
      return;
    case "TABLE_STATUS_CHANGED":
      if (!record?.id) return;
      await guarded(message.type, () => applyRemoteRow("posTables", record as PosTable));
      invalidateRows("tables", [String(record.id)]);
      return;
    case "CONNECTED":
      console.log("[GatewayWS] authenticated, merchant=", message.merchant_id, message.events_missed ? "(events missed)" : "");
      markGateway("connected");
      await admitted(message.events_missed === true);
      return;
    case "AUTH_ERROR":
      console.warn("[GatewayWS] auth failed:", message.message);
      return;
  }
}
