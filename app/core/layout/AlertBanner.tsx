import { BellRing } from "lucide-react";
import { useNavigate } from "react-router";
import { api, useStandingAlerts, type StandingAlert } from "../../data";
import { useI18n } from "../i18n/i18n";
import { Button } from "../ui/Button";

const TEXT = { order: "realtime.new_order", round: "alerts.new_rounds", serviceRequest: "realtime.new_service_request" } as const;
const KINDS = ["order", "round", "serviceRequest"] as const;

/** What one kind of alert says; new rounds name the tables that added them. */
function kindText(t: (key: string) => string, kind: StandingAlert["kind"], waiting: StandingAlert[]): string {
  if (kind !== "round") return t(TEXT[kind]);
  const tables = [...new Set(waiting.filter((a) => a.kind === "round").map((a) => a.table).filter(Boolean))];
  return t(TEXT.round).replace("{number}", tables.join(", "));
}

/**
 * Stays up while any new order, round or service request waits for staff; opening one acknowledges it.
 * It lives in the header's free space, so its coming and going never moves the page under the pointer,
 * and says the newest alert (every kind with its count in its title), so it fits a narrow window.
 */
export function AlertBanner() {
  const { t } = useI18n();
  const navigate = useNavigate();
  const alerts = useStandingAlerts();
  const latest = alerts.at(-1);
  if (!latest) return null;

  const open = (alert: StandingAlert) => {
    if (alert.kind !== "serviceRequest") {
      navigate("/orders", { state: { openOrderId: alert.id } });
    } else {
      api.acknowledgeAlert(alert.id);
      navigate("/services");
    }
  };
  const summary = KINDS.map((kind) => ({ kind, count: alerts.filter((a) => a.kind === kind).length }))
    .filter(({ count }) => count > 0)
    .map(({ kind, count }) => `${kindText(t, kind, alerts)} (${count})`)
    .join(" · ");

  return (
    <div role="status" aria-live="assertive" data-testid="alert-banner" title={summary}
      className="flex h-11 min-w-0 items-center gap-2 overflow-hidden rounded-xl border border-amber-300 bg-amber-100 px-2 text-amber-950 dark:border-amber-700 dark:bg-amber-950 dark:text-amber-100">
      <BellRing className="size-5 shrink-0 animate-pulse" />
      <span data-alert-kind={latest.kind} className="min-w-0 truncate text-sm font-semibold">{kindText(t, latest.kind, alerts)}</span>
      <span data-alert-count className="shrink-0 rounded-full bg-amber-600 px-2 py-0.5 text-xs font-semibold text-white">{alerts.length}</span>
      <Button variant="warning" className="h-8 shrink-0 px-3 text-xs" onClick={() => open(latest)}>
        {t("alerts.open")}
      </Button>
    </div>
  );
}
