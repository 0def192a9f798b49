import { useEffect, useSyncExternalStore } from "react";
import { AlertCircle, AlertTriangle, CheckCircle2, Info, X } from "lucide-react";
import { useI18n } from "../i18n/i18n";
import { cx } from "../ui/cx";
import { toastStore, type ToastType } from "./toastStore";

declare global {
  interface Window {
    showToast?: (message: string, type?: ToastType) => void;
    closeToast?: () => void;
  }
}

const STYLE: Record<ToastType, { className: string; Icon: typeof Info }> = {
  success: { className: "bg-emerald-600", Icon: CheckCircle2 },
  error: { className: "bg-red-600", Icon: AlertCircle },
  warning: { className: "bg-orange-500", Icon: AlertTriangle },
  info: { className: "bg-blue-600", Icon: Info },
};

export function ToastHost() {
  const toast = useSyncExternalStore(toastStore.subscribe, toastStore.get);
  const { t } = useI18n();
  useEffect(() => {
    window.showToast = (message, type = "info") => toastStore.show(message, type);
    // Kept for callers of the older API; the toast closes on its own.
    window.closeToast = () => {};
    return () => {
      delete window.showToast;
      delete window.closeToast;
    };
  }, []);
  if (!toast) return null;
  const { className, Icon } = STYLE[toast.type] ?? STYLE.info;
  return (
    <div className="pointer-events-none fixed inset-x-0 top-4 z-[2000] flex justify-center px-4">
      <div
        key={toast.id}
        role="alert"
        data-toast-type={toast.type}
        onClick={toastStore.dismiss}
        className={cx(
          "animate-toast-in pointer-events-auto flex max-w-md items-start gap-3 rounded-xl px-4 py-3 text-left text-sm font-medium text-white shadow-xl",
          className,
        )}
      >
        <Icon aria-hidden className="mt-0.5 size-4 shrink-0" />
        <span className="whitespace-pre-line">{toast.message}</span>
        <button type="button" aria-label={t("common.close")} onClick={toastStore.dismiss} className="-mr-1 rounded p-0.5 hover:bg-white/20">
          <X aria-hidden className="size-4" />
        </button>
      </div>
    </div>
  );
}
