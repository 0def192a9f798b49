import { toastStore } from "../../core";
import { api, invalidate } from "../../data";
import { printKitchenOrder } from "../../printing";
import type { ConfirmRequest, StatusChangeDeps } from "../model";

/** Wires the status-change procedure to the console's data service, printing and toasts. */
export function statusChangeDeps(options: {
  merchantId: string | null | undefined;
  t: (key: string) => string;
  confirm: (request: ConfirmRequest) => void;
  onChanged?: () => void;
}): StatusChangeDeps {
  return {
    ...options,
    updateOrderStatus: (id, status, change) => api.updateOrderStatus(id, status, change),
    resetTable: (id) => api.resetTable(id),
    printKitchenOrder: (id, print) => printKitchenOrder(id, print),
    invalidate,
    toast: (message, type) => toastStore.show(message, type),
  };
}

/** The error text an answer or exception carries, if any. */
export function failureText(failure: unknown): string | null {
  if (typeof failure === "string" && failure) return failure;
  const message = (failure as { message?: unknown } | null)?.message;
  return typeof message === "string" && message ? message : null;
}
