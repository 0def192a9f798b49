import { applyRemoteMerchant } from "../service/merchantCache";
import type { Merchant, Order, PosTable, ServiceRequest } from "../store/records";
import { applyRemoteRow, highestRound, invalidateDomains, invalidateRows, wasPlacedHere, type OrderMergeOutcome } from "../sync";
import { alertArrival, announceReady, standingAlerts } from "./alerts";
import { orderAlert, unprintedRound } from "./orderAlertPolicy";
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

async function guarded<T>(type: string, work: () => Promise<T>): Promise<T | undefined> {
  try {
    return await work();
  } catch (err) {
    console.error(`[GatewayWS] local store update failed for ${type}:`, err);
    return undefined;
  }
}

/** Alerts staff of a new order or round, or lets a standing alert see the order's newer status. */
function announceOrder(event: "ORDER_NEW" | "ORDER_UPDATED", record: Record_ & { id: string }, merged: OrderMergeOutcome | undefined): void {
  const grown = merged?.grown.find((order) => order.id === record.id);
  const order = (grown ?? record) as Order;
  const status = String(order.status ?? "");
  const round = grown ? highestRound(grown) : 1;
  const newRound = !!grown && unprintedRound(round, grown.last_printed_round);
  const alert = orderAlert({ event, status, newRound, placedHere: wasPlacedHere(order, round) });
  if (alert) alertArrival(alert, [{ id: record.id, status, table_number: order.table_number }]);
  else standingAlerts.observe(record.id, status);
  const readied = merged?.readied.find((ready) => ready.id === record.id);
  if (readied) announceReady(readied.table_number);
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
    {
      const named = { ...record, id: String(record.id) };
      const merged = await guarded(message.type, () => loadOrder(named));
      invalidateDomains(["orders"]);
      announceOrder(message.type, named, merged);
      return;
    }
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
    case "MERCHANT_UPDATED":
      if (record?.id) applyRemoteMerchant(record as Merchant);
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
