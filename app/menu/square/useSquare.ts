import { useCallback, useEffect, useState } from "react";
import { inDesktopShell, interpolate, openInSystemBrowser, toastStore, useI18n } from "../../core";
import { api, catchUpRemoteChanges, fetchRemoteChanges } from "../../data";
import { connectOutcome, EMPTY_STATS, errorText, importCounts, importedParts, readStats, STATS_KEY, type SyncStats } from "./squareModel";

export interface SquareLink {
  connected: boolean;
  sellerId: string;
  deviceId: string;
}

const NOT_CONNECTED: SquareLink = { connected: false, sellerId: "", deviceId: "" };

async function refreshMerchantData(): Promise<void> {
  const merchant = await api.reloadMerchantProfile();
  if (merchant?.id) await fetchRemoteChanges(merchant.id, { fullRefresh: true });
}

/** After the local menu was emptied the pull must run now, not be skipped by the throttle or a pull in flight. */
async function refillMenu(): Promise<void> {
  await api.invalidateMenuCache();
  const merchant = await api.reloadMerchantProfile();
  if (merchant?.id) await catchUpRemoteChanges(merchant.id);
}

/** Reads what the authorisation callback left in the address, then drops it from history. */
function takeConnectOutcome(): boolean {
  const outcome = connectOutcome(window.location.search);
  if (!outcome) return false;
  if (outcome.kind === "error") toastStore.show(outcome.message || "Square connection failed. Please try again.", "error");
  else toastStore.show("Square connected successfully", "success");
  window.history.replaceState(window.history.state, "", window.location.pathname + window.location.hash);
  return outcome.kind === "connected";
}

/** The Square link's state and every step the page offers on it. */
export function useSquare() {
  const { t } = useI18n();
  const [loading, setLoading] = useState(true);
  const [link, setLink] = useState<SquareLink>(NOT_CONNECTED);
  const [stats, setStats] = useState<SyncStats>(EMPTY_STATS);
  const [connecting, setConnecting] = useState(false);
  const [importing, setImporting] = useState(false);
  const [authorisationUrl, setAuthorisationUrl] = useState("");
  // Items the last import brought in unavailable, since Square leaves their price to the till.
  const [unpriced, setUnpriced] = useState<string[]>([]);

  useEffect(() => {
    let live = true;
    (async () => {
      if (takeConnectOutcome()) await refreshMerchantData().catch((error) => console.error("Refresh after connecting failed:", error));
      try {
        await api.ensureMerchantProfile();
        const status = (await api.getSquareIntegrationStatus()) as { success?: boolean; connected?: boolean; pos_merchant_id?: string; device_id?: string };
        if (live && status.success && status.connected) {
          setLink({ connected: true, sellerId: status.pos_merchant_id ?? "", deviceId: status.device_id ?? "" });
          setStats(readStats(localStorage));
        }
      } catch (error) {
        console.error("Square status failed:", error);
      } finally {
        if (live) setLoading(false);
      }
    })();
    return () => {
      live = false;
    };
    // Opening the page reads the link once.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const connect = useCallback(async () => {
    setConnecting(true);
    try {
      const answer = (await api.getSquareConnectUrl()) as { url?: string; error?: unknown };
      if (!answer?.url) {
        toastStore.show(errorText(answer?.error) || t("square.connection_failed"), "error");
      } else if (inDesktopShell()) {
        // Shown whatever the opener says: on a counter PC without a browser nothing else would happen.
        setAuthorisationUrl(answer.url);
        await openInSystemBrowser(answer.url).catch((error) => console.warn("No browser took the Square address:", error));
      } else {
        window.location.assign(answer.url);
      }
    } catch (error) {
      toastStore.show(errorText(error) || t("square.error_connecting"), "error");
    } finally {
      setConnecting(false);
    }
  }, [t]);

  const runImport = useCallback(async () => {
    setImporting(true);
    try {
      const answer = (await api.syncSquareCatalog()) as Record<string, unknown>;
      if (answer.error !== undefined) throw answer.error;
      const counts = importCounts(answer);
      try {
        localStorage.setItem(STATS_KEY, JSON.stringify(counts));
      } catch (error) {
        console.error("Saving import statistics failed:", error);
      }
      setStats(counts);
      const parts = importedParts(counts, { categories: t("square.categories_label"), modifiers: t("square.modifiers_label"), items: t("square.items_label") });
      if (parts) toastStore.show(interpolate(t("square.imported_msg"), { parts }), "success");
      else toastStore.show(t("square.no_data_imported"), "warning");
      setUnpriced(Array.isArray(answer.itemsUnpriced) ? answer.itemsUnpriced.map(String) : []);
      try {
        await refillMenu();
      } catch (error) {
        console.error("Menu refresh after import failed:", error);
      }
    } catch (error) {
      const text = errorText(error);
      toastStore.show(text ? interpolate(t("square.import_failed_msg"), { msg: text }) : t("square.import_failed"), "error");
    } finally {
      setImporting(false);
    }
  }, [t]);

  /** Answers whether the link is gone; a failure keeps the confirmation open. */
  const disconnect = useCallback(async (): Promise<boolean> => {
    try {
      const answer = (await api.disconnectSquare()) as { error?: unknown };
      if (answer?.error !== undefined) throw answer.error;
      setLink(NOT_CONNECTED);
      setStats(EMPTY_STATS);
      await refreshMerchantData();
      toastStore.show(t("square.disconnected"), "success");
      return true;
    } catch (error) {
      toastStore.show(interpolate(t("square.operation_failed"), { error: errorText(error) || t("square.disconnect_failed") }), "error");
      return false;
    }
  }, [t]);

  const deviceSaved = useCallback((deviceId: string) => setLink((prev) => ({ ...prev, deviceId })), []);

  return { loading, link, stats, unpriced, connecting, importing, authorisationUrl, connect, runImport, disconnect, deviceSaved };
}
