import { useCallback } from "react";
import { getDb } from "../store/db";
import { isRemoved, type Category, type Item, type ModifierGroup, type Printer, type ServiceRequest } from "../store/records";
import { forceSyncBaseData, forceSyncOperationalData } from "../sync";
import { attachOptions, byPopularity, bySortOrder } from "../service/menu";
import { localActivePrinters, pullPrinters, syncPrinters } from "../service/printers";
import { useLocalLiveQuery } from "./useLocalLiveQuery";

const REQUEST_WINDOW_MS = 2_880 * 60_000;
const NONE: never[] = [];

const baseRefresh = (merchantId: string | null | undefined) => () =>
  merchantId ? forceSyncBaseData(merchantId) : Promise.resolve();

export function useServiceRequests(merchantId: string | null | undefined, options: { status?: string | string[]; limit?: number } = {}) {
  const { limit = 50 } = options;
  const statuses = options.status === undefined ? null : ([] as string[]).concat(options.status);
  const statusKey = statuses?.join(",") ?? "";
  const live = useLocalLiveQuery<ServiceRequest[]>(
    async () => {
      if (!merchantId) return [];
      const since = new Date(Date.now() - REQUEST_WINDOW_MS).toISOString();
      const rows = await getDb().serviceRequests.where("merchant_id").equals(merchantId).toArray();
      return rows
        .filter((r) => !r.created_at || r.created_at >= since)
        .filter((r) => !statuses || statuses.includes(String(r.status)))
        .sort((a, b) => String(b.created_at ?? "").localeCompare(String(a.created_at ?? "")))
        .slice(0, limit);
    },
    [merchantId, statusKey, limit],
    { enabled: !!merchantId, emptyRecovery: () => (merchantId ? forceSyncOperationalData(merchantId) : Promise.resolve()) },
  );
  const refetch = useCallback(
    () => (merchantId ? forceSyncOperationalData(merchantId, { fullRefresh: true }) : Promise.resolve()),
    [merchantId],
  );
  return { data: live.data ?? NONE, isLoading: live.isLoading, refetch };
}

export function useCategories(merchantId: string | null | undefined) {
  const live = useLocalLiveQuery<Category[]>(
    async () => {
      if (!merchantId) return [];
      const rows = await getDb().categories.where("merchant_id").equals(merchantId).toArray();
      return rows.filter((c) => !isRemoved(c)).sort(bySortOrder);
    },
    [merchantId],
    { enabled: !!merchantId, emptyRecovery: baseRefresh(merchantId) },
  );
  const refetch = useCallback(baseRefresh(merchantId), [merchantId]);
  return { categories: live.data ?? NONE, isLoading: live.isLoading, error: live.error, refetch };
}

export function useItems(merchantId: string | null | undefined) {
  const live = useLocalLiveQuery<Item[]>(
    async () => {
      if (!merchantId) return [];
      const rows = await getDb().items.where("merchant_id").equals(merchantId).toArray();
      return rows.filter((i) => !isRemoved(i)).sort(byPopularity);
    },
    [merchantId],
    { enabled: !!merchantId, emptyRecovery: baseRefresh(merchantId) },
  );
  const refetch = useCallback(baseRefresh(merchantId), [merchantId]);
  const updateItemLocal = useCallback(async (id: string, changes: Partial<Item>) => {
    await getDb().items.update(id, changes);
  }, []);
  return { items: live.data ?? NONE, isLoading: live.isLoading, error: live.error, refetch, updateItemLocal };
}

export function usePrinters(merchantId: string | null | undefined) {
  const live = useLocalLiveQuery<Printer[]>(
    async () => (merchantId ? localActivePrinters(merchantId) : []),
    [merchantId],
    {
      enabled: !!merchantId,
      emptyRecovery: async () => {
        if (!merchantId) return;
        await forceSyncBaseData(merchantId);
        const any = await getDb().printers.where("merchant_id").equals(merchantId).count();
        if (any === 0) await syncPrinters(merchantId);
      },
    },
  );
  const refetch = useCallback(
    async (force = false) => {
      if (!merchantId) return;
      if (force) await pullPrinters(merchantId);
      else await forceSyncBaseData(merchantId);
    },
    [merchantId],
  );
  const setPrinters = useCallback(async (list: Printer[]) => {
    await getDb().printers.bulkPut(list);
  }, []);
  return { printers: live.data ?? NONE, isLoading: live.isLoading, error: live.error, refetch, setPrinters };
}

export function useModifierGroups(merchantId: string | null | undefined) {
  const live = useLocalLiveQuery<ModifierGroup[]>(
    async () => {
      if (!merchantId) return [];
      const groups = await getDb().modifierGroups.where("merchant_id").equals(merchantId).toArray();
      return attachOptions(groups.filter((g) => !isRemoved(g)).sort(bySortOrder));
    },
    [merchantId],
    { enabled: !!merchantId, emptyRecovery: baseRefresh(merchantId) },
  );
  const refetch = useCallback(baseRefresh(merchantId), [merchantId]);
  const setModifierGroups = useCallback(async (list: ModifierGroup[]) => {
    await getDb().modifierGroups.bulkPut(list.map(({ modifier_options: _options, ...group }) => group as ModifierGroup));
  }, []);
  return { modifierGroups: live.data ?? NONE, setModifierGroups, isLoading: live.isLoading, error: live.error, refetch };
}
