export type ToastType = "success" | "error" | "warning" | "info";

export interface Toast {
  id: string;
  message: string;
  type: ToastType;
}

export const TOAST_MS = 3000;

/** Holds at most one toast: a new one replaces the shown one and gets its full time. */
export function createToastStore(dismissAfterMs = TOAST_MS) {
  let current: Toast | null = null;
  const timers = new Set<ReturnType<typeof setTimeout>>();
  const listeners = new Set<() => void>();
  const emit = () => listeners.forEach((listener) => listener());
  const clearTimers = () => {
    timers.forEach(clearTimeout);
    timers.clear();
  };

  const dismiss = () => {
    clearTimers();
    current = null;
    emit();
  };

  const show = (message: string, type: ToastType = "info") => {
    clearTimers();
    current = { id: `${Date.now()}_${Math.random().toString(16).slice(2)}`, message: String(message), type };
    const timer = setTimeout(() => {
      timers.delete(timer);
      current = null;
      emit();
    }, dismissAfterMs);
    timers.add(timer);
    emit();
  };

  return {
    show,
    dismiss,
    get: () => current,
    subscribe(listener: () => void) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export const toastStore = createToastStore();
