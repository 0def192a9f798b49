import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { api, fetchRemoteChanges, pruneOldLocalOrders, pruneOldLocalServiceRequests, triggerUpSync } from "../data";
import { consumeAuthRedirect } from "./auth/authRedirect";
import { lockLandscape, removeObsoleteCaches } from "./boot/legacyCaches";
import { startOfflineReady } from "./boot/offlineReady";
import { getCurrencySymbol } from "./config/currency";
import { loadInitialLanguage } from "./i18n/i18n";
import { ConfirmHost } from "./layout/ConfirmHost";
import { ToastHost } from "./layout/ToastHost";
import { AppRouter } from "./router/AppRouter";
import { registerRoutes, type RouteTable } from "./router/routeTable";
import "./styles.css";

declare global {
  interface Window {
    getCurrencySymbol?: () => string;
  }
}

function render(root: HTMLElement) {
  createRoot(root).render(
    <StrictMode>
      <ToastHost />
      <ConfirmHost />
      <AppRouter />
    </StrictMode>,
  );
}

/** Boots the console with the pages the application composed for it. */
export function startConsole(routes: RouteTable): void {
  registerRoutes(routes);
  consumeAuthRedirect();
  removeObsoleteCaches();
  window.api = api;
  void startOfflineReady({ checkAuth: api.checkAuth, fetchRemoteChanges, pruneOldLocalOrders, pruneOldLocalServiceRequests });
  // Changes queued by an earlier run are sent as soon as the console is up.
  void triggerUpSync();
  window.getCurrencySymbol = getCurrencySymbol;
  lockLandscape();

  console.log("[main] boot");
  const root = document.getElementById("root");
  if (root) {
    // A language table that fails to load must not keep the console from starting; it then shows keys.
    loadInitialLanguage()
      .catch((error) => console.error("[i18n] language load failed:", error))
      .finally(() => render(root));
  }
}
