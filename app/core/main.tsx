import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { api, fetchRemoteChanges, pruneOldLocalOrders, pruneOldLocalServiceRequests } from "../data";
import { consumeAuthRedirect } from "./auth/authRedirect";
import { lockLandscape, removeObsoleteCaches } from "./boot/legacyCaches";
import { startOfflineReady } from "./boot/offlineReady";
import { getCurrencySymbol } from "./config/currency";
import { ConfirmHost } from "./layout/ConfirmHost";
import { ToastHost } from "./layout/ToastHost";
import { loadInitialLanguage } from "./i18n/i18n";
import { AppRouter } from "./router/AppRouter";
import "./styles.css";

declare global {
  interface Window {
    getCurrencySymbol?: () => string;
  }
}

consumeAuthRedirect();
removeObsoleteCaches();
window.api = api;
void startOfflineReady({
  checkAuth: () => api.checkAuth(),
  fetchRemoteChanges: (merchantId, options) => fetchRemoteChanges(merchantId, options),
  pruneOldLocalOrders,
  pruneOldLocalServiceRequests,
});
window.getCurrencySymbol = getCurrencySymbol;
lockLandscape();

console.log("[main] boot");
const root = document.getElementById("root");
// A missing language table must not keep the console from starting: it then shows keys, not a blank page.
if (root) void loadInitialLanguage().catch((error) => console.error("[i18n] language load failed:", error)).then(() => {
  createRoot(root).render(
    <StrictMode>
      <ToastHost />
      <ConfirmHost />
      <AppRouter />
    </StrictMode>,
  );
});
