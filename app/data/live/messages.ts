import { translate } from "../../core/i18n/i18n";
import { backendClient } from "../../core/backend";
import type { Order, PosTable, ServiceRequest } from "../store/records";
import { applyRemoteOrder, applyRemoteRow, fetchRemoteChanges } from "../sync";
import { dispatchWindowEvent } from "../util/env";
import { markGateway } from "./liveStatus";

type Record_ = { id?: string; [field: string]: unknown };

export interface GatewayMessage {
  type?: string;
  record?: Record_;
  event_type?: string;
  merchant_id?: string;
  message?: string;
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

const invalidate = (...lists: string[]) => lists.forEach((list) => dispatchWindowEvent(`invalidate-${list}`));

function alert(key: string, type: string, sound: string): void {
  if (typeof window !== "undefined") window.triggerNotification?.(translate(key), type, sound);
}

async function storeOrder(record: Record_): Promise<void> {
  const { data } = await backendClient.from("orders").select("*, order_items(*)").eq("id", record.id).single();
  await applyRemoteOrder((data ?? record) as Order);
}

async function guarded(type: string, work: () => Promise<void>): Promise<void> {
  try {
    await work();
  } catch (err) {
    console.error(`[GatewayWS] local store update failed for ${type}:`, err);
  }
}

/** Turns one gateway message into a local-store write, invalidation events and, for new arrivals, an alert. */
export async function handleGatewayMessage(raw: unknown, merchantId: string): Promise<void> {
  const message = parse(raw);
  const record = message?.record;
  switch (message?.type) {
    case "ORDER_NEW":
    case "ORDER_UPDATED":
      if (!record?.id) return;
      await guarded(message.type, () => storeOrder(record));
      invalidate("orders", "home-stats");
      if (message.type === "ORDER_NEW" && (record.status === "PENDING" || record.status === "CONFIRMED")) {
        alert("realtime.new_order", "success", "new_order.mp3");
      }
      return;
    case "SERVICE_REQUEST":
      if (!record?.id) return;
      await guarded(message.type, () => applyRemoteRow("serviceRequests", record as ServiceRequest));
      invalidate("service-requests", "home-stats");
      if (message.event_type === "INSERT") alert("realtime.new_service_request", "info", "service_request.mp3");
      return;
    case "TABLE_STATUS_CHANGED":
      if (!record?.id) return;
      await guarded(message.type, () => applyRemoteRow("posTables", record as PosTable));
      invalidate("tables", "home-stats");
      return;
    case "CONNECTED":
      console.log("[GatewayWS] authenticated, merchant=", message.merchant_id);
      markGateway("connected");
      await fetchRemoteChanges(merchantId);
      return;
    case "AUTH_ERROR":
      console.warn("[GatewayWS] auth failed:", message.message);
      return;
  }
}
