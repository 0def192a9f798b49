import { PrinterX } from "lucide-react";
import { useNavigate } from "react-router";
import { useOwedWork } from "../../data";
import { useI18n } from "../i18n/i18n";

/** Shown while any owed work failed its last try (a kitchen ticket, a receipt, a table reset, an unanswered payment); opens the list. */
export function PrintQueueBadge({ merchantId }: { merchantId: string | null | undefined }) {
  const { t } = useI18n();
  const navigate = useNavigate();
  const waiting = useOwedWork(merchantId).filter((entry) => entry.state === "failed").length;
  if (waiting === 0) return null;
  return (
    <button
      type="button"
      data-testid="print-queue-badge"
      title={t("print_queue.title")}
      onClick={() => navigate("/print-queue")}
      className="flex h-9 items-center gap-1.5 rounded-full bg-red-600 px-3 text-sm font-semibold text-white shadow-sm hover:bg-red-700"
    >
      <PrinterX className="size-4" />
      <span>{waiting}</span>
    </button>
  );
}
