import { interpolate, toastStore, translate } from "../core";
import { api, onBackendOnline, readCachedMerchant } from "../data";
import { PRINT_FAILED_EVENT } from "../printing";
import { consolePassDeps } from "./handlers";
import { runOwedPass, type OwedPass, type PassDeps } from "./pass";
import { retryDelayMs } from "./retryPolicy";

async function storeId(): Promise<string | null> {
  const session = await api.getSession();
  return session?.user?.app_metadata?.merchant_id ?? readCachedMerchant()?.id ?? null;
}

function announce(pass: OwedPass): void {
  for (const [key, printed] of Object.entries(pass.printed)) {
    toastStore.show(interpolate(translate(key), { orders: printed.join(", ") }), "warning");
  }
}

let retryNow: (() => void) | null = null;

/** Staff asked for the owed work to be tried again at once (after fixing a printer, say). */
export function retryOwedWorkNow(): void {
  retryNow?.();
}

/**
 * Resumes the owed work once the console has started, when the network or the backend returns, when
 * the printers change and when new work is owed, and retries what is still waiting with back-off
 * until it is done. Staff are told which orders' tickets and receipts came out.
 */
export function startOwedWork(deps: PassDeps = consolePassDeps): void {
  let running = false;
  let rerun = false;
  let retry: ReturnType<typeof setTimeout> | null = null;
  let failedPasses = 0;

  const schedule = () => {
    if (retry) return;
    retry = setTimeout(() => {
      retry = null;
      void runPass();
    }, retryDelayMs(failedPasses));
  };

  const runPass = async (): Promise<void> => {
    if (running) {
      rerun = true;
      return;
    }
    running = true;
    try {
      const merchantId = await storeId();
      if (!merchantId) return;
      const pass = await runOwedPass(merchantId, deps);
      announce(pass);
      failedPasses = pass.waiting > 0 ? failedPasses + 1 : 0;
      if (pass.waiting > 0) schedule();
    } catch (error) {
      console.error("[Owed] owed work could not be resumed:", error);
    } finally {
      running = false;
      if (rerun) {
        rerun = false;
        void runPass();
      }
    }
  };

  const onReady = () => void runPass();
  // A live print failed: its entry waits for the next retry, which starts the back-off if idle.
  const onFailure = () => {
    if (failedPasses === 0) failedPasses = 1;
    schedule();
  };
  retryNow = () => {
    if (retry) clearTimeout(retry);
    retry = null;
    failedPasses = 0;
    void runPass();
  };
  if (window.__offlineReadyState?.ready) onReady();
  else window.addEventListener("offline-ready", onReady, { once: true });
  window.addEventListener("online", onReady);
  onBackendOnline(onReady);
  window.addEventListener("invalidate-printers", onReady);
  window.addEventListener("kitchen-print-owed", onReady);
  window.addEventListener(PRINT_FAILED_EVENT, onFailure);
}
