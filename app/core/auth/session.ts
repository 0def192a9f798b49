import { backendClient, isSessionUnusable } from "../backend";
import { api } from "../../data";
import { landingPath } from "../router/routeTable";
import { authRedirectSettled } from "./authRedirect";

/** Current session; a stored session the backend no longer honours is signed out and counts as none. */
export async function readUsableSession() {
  await authRedirectSettled();
  const { data, error } = await backendClient.auth.getSession();
  if (error && isSessionUnusable(error)) {
    await backendClient.auth.signOut();
    return null;
  }
  return data?.session ?? null;
}

/** Leaves the signed-out area: to the console when the account has a store, else to store set-up. */
export async function goHome(navigate: (path: string, options: { replace: boolean }) => void): Promise<void> {
  const merchant = await api.ensureMerchantProfile();
  navigate(merchant?.id ? landingPath() : "/initialize", { replace: true });
}

export const errorText = (error: unknown, fallback: string): string => {
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === "string" && message ? message : fallback;
};
