import { useCallback } from "react";
import { toastStore, useI18n } from "../../core";

/** The header's refresh of the order pages: a full down-sync, then page 0 again. */
export function useOrdersRefresh({ merchantId, isLoading, refetch }: { merchantId: string | null; isLoading: boolean; refetch: (force?: boolean) => Promise<void> }) {
  const { t } = useI18n();
  return useCallback(async () => {
    if (isLoading || !merchantId) return;
    try {
      await refetch(true);
      toastStore.show(t("orders.refreshed"), "success");
    } catch {
      toastStore.show(t("orders.failed_refresh"), "error");
    }
  }, [isLoading, merchantId, refetch, t]);
}
