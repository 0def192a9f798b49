import { BellRing } from "lucide-react";
import { useNavigate } from "react-router";
import { api, useStandingAlerts, type StandingAlert } from "../../data";
import { useI18n } from "../i18n/i18n";
import { Button } from "../ui/Button";

const TEXT = { order: "realtime.new_order", round: "alerts.new_rounds", serviceRequest: "realtime.new_service_request" } as const;

/** The line for one kind; new rounds say which tables added them. */
function kindText(t: (key: string) => string, kind: StandingAlert["kind"], waiting: StandingAlert[]): string {
  if (kind !== "round") return t(TEXT[kind]);
  const tables = [...new Set(waiting.map((a) => a.table).filter(Boolean))];
  return t(TEXT.round).replace("{number}", tables.join(", "));
}

/**
 * Stays up while any new order, round or service request waits for staff; opening one acknowledges it.
 * It lives in the header's free space, so its coming and going never moves the page under the pointer.
 */
export function AlertBanner() {
  const { t } = useI18n();
  const navigate = useNavigate();
  const alerts = useStandingAlerts();
  if (alerts.length === 0) return null;

  const open = (alert: StandingAlert) => {
    if (alert.kind !== "serviceRequest") {
      navigate("/orders", { state: { openOrderId: alert.id } });
    } else {
      api.acknowledgeAlert(alert.id);
      navigate("/services");
    }
  };
  const kinds = (["order", "round", "serviceRequest"] as const)
    .map((kind) => ({ kind, waiting: alerts.filter((a) => a.kind === kind) }))
    .filter(({ waiting }) => waiting.length > 0);

  return (
    <div role="status" aria-live="assertive" data-testid="alert-banner" className="flex h-11 min-w-0 items-center gap-2 overflow-hidden rounded-xl border border-amber-300 bg-amber-100 px-2 text-amber-950 dark:border-amber-700 dark:bg-amber-950 dark:text-amber-100">
      <BellRing className="size-5 shrink-0 animate-pulse" />
      {kinds.map(({ kind, waiting }) => (
        <span key={kind} data-alert-kind={kind} className="flex min-w-0 items-center gap-1.5 text-sm font-semibold">
          <span className="truncate">{kindText(t, kind, waiting)}</span>
          <span className="shrink-0 rounded-full bg-amber-600 px-2 py-0.5 text-xs text-white">{waiting.length}</span>
          <Button variant="warning" className="h-8 shrink-0 px-3 text-xs" onClick={() => open(waiting[0]!)}>
            {t("alerts.open")}
          </Button>
        </span>
      ))}
    </div>
  );
}
