import { backendClient, decodeJwtPayload, isSessionUnusable, type Session } from "../../core/backend";
import { refusalOfAnswer } from "../../core/i18n/refusals";
import type { Merchant } from "../store/records";
import { fetchRemoteChanges, resetSyncMetadata } from "../sync";
import { applyRemoteMerchant, clearCachedMerchant, forgetCachedMerchant, readCachedMerchant, readFreshMerchant, writeCachedMerchant } from "./merchantCache";
import { syncPrinters } from "./printers";

const PUBLIC_ROUTES = new Set(["/", "/login", "/register", "/reset-password", "/initialize"]);

export function currentRoute(): string {
  if (typeof window === "undefined") return "/";
  return window.location.hash.replace(/^#/, "") || "/";
}

export function navigate(route: string): void {
  if (typeof window !== "undefined") window.location.hash = route;
}

const isPublicRoute = (route: string) => PUBLIC_ROUTES.has(route) || route.startsWith("/t/");

export const getClient = () => backendClient;

export async function getSession(): Promise<Session | null> {
  try {
    const { data, error } = await backendClient.auth.getSession();
    return error ? null : (data?.session ?? null);
  } catch {
    return null;
  }
}

export async function checkAuth(): Promise<Session | null> {
  try {
    const { data, error } = await backendClient.auth.getSession();
    if (error && isSessionUnusable(error)) {
      await backendClient.auth.signOut();
      return null;
    }
    const session = data?.session ?? null;
    if (!session && !isPublicRoute(currentRoute())) {
      navigate("/login");
      return null;
    }
    return session;
  } catch {
    return null;
  }
}

/** The merchant id of a session: the user's app metadata, else the access token's own payload. */
export function merchantIdOf(session: Session): string | null {
  const fromUser = session.user?.app_metadata?.merchant_id;
  if (fromUser) return fromUser;
  if (!session.access_token) return null;
  try {
    const meta = decodeJwtPayload(session.access_token)?.app_metadata as { merchant_id?: string } | undefined;
    return meta?.merchant_id ?? null;
  } catch (err) {
    console.warn("Failed to decode access token for merchant_id:", err);
    return null;
  }
}

export async function ensureMerchantProfile(): Promise<Merchant | null> {
  const session = await checkAuth();
  if (!session) return null;
  const fresh = readFreshMerchant();
  if (fresh) return fresh;
  const merchantId = merchantIdOf(session);
  if (merchantId) {
    const { data } = await backendClient.from("merchants").select("*").eq("id", merchantId).maybeSingle();
    if (data) {
      writeCachedMerchant(data as Merchant);
      return data as Merchant;
    }
  }
  return readCachedMerchant();
}

/** Reads the store's record again and keeps it when the read succeeds; a failure keeps the cached one. */
export async function refreshCachedMerchant(merchantId: string): Promise<void> {
  const { data, error } = await backendClient.from("merchants").select("*").eq("id", merchantId).maybeSingle();
  if (!error && data) applyRemoteMerchant(data as Merchant);
}

/** The merchant read afresh from the backend, past the cache. */
export async function reloadMerchantProfile(): Promise<Merchant | null> {
  forgetCachedMerchant();
  return ensureMerchantProfile();
}

export async function syncMerchantData(authUserId: string | null | undefined) {
  if (!authUserId) return { success: false, error: "Missing authUserId" };
  const { data, error } = await backendClient.rpc("get_merchant_init_data", { p_auth_user_id: authUserId });
  if (error) return { success: false, error: error.message };
  const answer = data as { success?: boolean; merchant?: Merchant; error?: string } | null;
  if (!answer?.success) return { success: false, error: answer?.error || "Unknown error" };
  try {
    if (answer.merchant) writeCachedMerchant(answer.merchant, { synced: true });
    const merchantId = answer.merchant?.id;
    if (merchantId) {
      await syncPrinters(merchantId);
      await fetchRemoteChanges(merchantId);
      window.triggerNotification?.("Data synchronized for offline use", "success", "sync.mp3");
    }
  } catch (err) {
    console.error("syncMerchantData post-processing error:", err);
  }
  return { success: true, data: answer };
}

export async function updateMerchantProfile(merchantId: string | null | undefined, fields: Partial<Merchant>) {
  if (!merchantId) return { data: null, error: "Missing merchantId" };
  const result = await backendClient.from("merchants").update(fields).eq("id", merchantId).select().single();
  if (!result.error && result.data) writeCachedMerchant({ ...(readCachedMerchant() ?? {}), ...(result.data as Merchant) });
  return result;
}

/** Calls `listener` whenever the signed-in account signs out (here or by an expired session). */
export function onSignedOut(listener: () => void): () => void {
  const { data } = backendClient.auth.onAuthStateChange((event) => {
    if (event === "SIGNED_OUT") listener();
  });
  return () => data.subscription.unsubscribe();
}

export async function logout(): Promise<void> {
  try {
    await backendClient.auth.signOut();
  } catch {
    // Signing out locally is what matters; the server forgets the session on its own.
  }
  clearCachedMerchant();
  await resetSyncMetadata();
  navigate("/login");
}

/**
 * Creates the signed-in user's store from a template. A refusal (`{success:false}`, e.g. an unknown
 * template or a user who already has a store) is an error, never a store.
 */
export async function applyStoreTemplate(options: {
  templateId: string; restaurantType: string; languageCode: string; supportedLanguages: string[];
  currencyCode: string; timezone: string;
}): Promise<{ data: unknown; error: { message: string } | null }> {
  const { data, error } = await backendClient.rpc("apply_merchant_template", {
    p_template_id: options.templateId,
    p_restaurant_type: options.restaurantType,
    p_language_code: options.languageCode,
    p_supported_languages: options.supportedLanguages,
    p_currency_code: options.currencyCode,
    p_timezone: options.timezone,
  });
  if (error) return { data: null, error };
  const answer = data as { success?: boolean; message?: string } | null;
  if (answer?.success === false) return { data: null, error: { message: refusalOfAnswer(answer) || "Store initialisation refused" } };
  return { data, error: null };
}

export async function resetMyStore(options: {
  templateId?: string | null; restaurantType?: string; languageCode?: string; supportedLanguages?: string[];
}) {
  if (!options.templateId) return { success: false, error: "Missing templateId" };
  const { data, error } = await backendClient.rpc("reset_my_store", {
    p_template_id: options.templateId,
    p_restaurant_type: options.restaurantType || "Restaurant",
    p_language_code: options.languageCode || "en-US",
    p_supported_languages: options.supportedLanguages ?? ["en-US"],
  });
  if (error) return { success: false, error: error.message };
  if (!data) return { success: false, error: "No data" };
  const refused = refusalOfAnswer(data);
  if (refused) return { success: false, error: refused };
  if ((data as { success?: boolean }).success) await resetSyncMetadata();
  return data;
}
