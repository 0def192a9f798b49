import { backendClient } from "../../core/backend";
import { getBackendUrl, getPublishableKey } from "../../core/config/runtimeConfig";
import { nowIso } from "../util/env";
import { ensureMerchantProfile } from "./session";

async function freshToken(): Promise<string | null> {
  try {
    const { data, error } = await backendClient.auth.refreshSession();
    if (error) console.error("Token refresh failed:", error);
    return data?.session?.access_token ?? null;
  } catch (err) {
    console.error("Token refresh exception:", err);
    return null;
  }
}

function functionUrl(path: string): string {
  return `${getBackendUrl().replace(/\/$/, "")}/functions/v1/${path}`;
}

function headers(token: string): Record<string, string> {
  return { "Content-Type": "application/json", apikey: getPublishableKey(), Authorization: `Bearer ${token}` };
}

function parse(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

export async function _invokeSquareAuth(subPath: string, method = "POST", body?: unknown) {
  const token = await freshToken();
  if (!token) return { error: "User not authenticated (missing token)" };
  try {
    const response = await fetch(functionUrl(`square-auth${subPath}`), {
      method,
      headers: headers(token),
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    const json = parse(text) as { error?: string; message?: string } | undefined;
    if (response.ok) return { data: json ?? { success: true } };
    return { error: json?.error || json?.message || text || `Server error (${response.status})` };
  } catch (err) {
    return { error: (err instanceof Error && err.message) || "Fetch failed" };
  }
}

export async function getSquareConnectUrl() {
  const origin = typeof window === "undefined" ? "" : window.location.origin;
  const { data, error } = await _invokeSquareAuth("/connect", "POST", { app_origin: origin });
  return error ? { error } : data;
}

export async function getSquareIntegrationStatus() {
  const { data, error } = await backendClient.rpc("get_my_pos_integration_status", { p_provider: "SQUARE" });
  if (error) return { success: false, error: error.message };
  return data ?? { success: false, error: "No data" };
}

/** Through the backend, which has Square revoke the app's access before it forgets the link. */
export async function disconnectSquare() {
  const { data, error } = await _invokeSquareAuth("/disconnect", "POST");
  if (error) return { error };
  const answer = data as { success?: boolean; error?: string };
  return answer.success === false ? { error: answer.error || "Failed to disconnect" } : answer;
}

/** A device code for the seller to type into a Square Terminal. */
export async function startSquarePairing() {
  const { data, error } = await _invokeSquareAuth("/pair", "POST");
  return error ? { error } : data;
}

/** The pairing's status; once PAIRED the backend has saved the Terminal as the store's device. */
export async function getSquarePairing(id: string) {
  const { data, error } = await _invokeSquareAuth("/pairing", "POST", { id });
  return error ? { error } : data;
}

/** Network failures reach the caller as an exception, as the catalogue page expects. */
export async function syncSquareCatalog(options: Record<string, unknown> = {}) {
  const token = await freshToken();
  if (!token) return { error: "User not authenticated (missing token)" };
  const response = await fetch(functionUrl("square-catalog-sync"), { method: "POST", headers: headers(token), body: JSON.stringify(options) });
  const json = (parse(await response.text()) ?? {}) as { error?: string };
  if (!response.ok) {
    console.error("Square Catalog Sync Error:", json);
    return { error: json.error || `Server error (${response.status})` };
  }
  return Object.keys(json).length ? json : { success: true };
}

export async function listSquareDevices() {
  return _invokeSquareAuth("/devices", "POST");
}

export async function saveSquareDeviceId(deviceId: string) {
  const merchant = await ensureMerchantProfile();
  if (!merchant?.id) return { error: "No merchant profile" };
  const { error } = await backendClient
    .from("merchant_pos_integrations")
    .update({ device_id: deviceId, updated_at: nowIso() })
    .eq("merchant_id", merchant.id)
    .eq("provider", "SQUARE");
  return error ? { error: error.message } : { success: true };
}
