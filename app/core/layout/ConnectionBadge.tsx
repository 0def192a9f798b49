import { CloudOff, RefreshCw, Wifi } from "lucide-react";
import { useConnectionState, type ConnectionPhase } from "../../data";
import { useI18n } from "../i18n/i18n";
import { cx } from "../ui/cx";

const LOOK: Record<ConnectionPhase, { Icon: typeof Wifi; className: string }> = {
  online: { Icon: Wifi, className: "text-emerald-700 bg-emerald-50 dark:bg-emerald-500/10 dark:text-emerald-300" },
  syncing: { Icon: RefreshCw, className: "text-blue-700 bg-blue-50 dark:bg-blue-500/10 dark:text-blue-300" },
  offline: { Icon: CloudOff, className: "text-red-700 bg-red-50 ring-1 ring-red-300 dark:bg-red-500/15 dark:text-red-200 dark:ring-red-700" },
};

function label(t: (key: string) => string, phase: ConnectionPhase, waiting: number): string {
  if (phase === "online") return t("connection.online");
  if (phase === "syncing") return t("connection.syncing").replace("{n}", String(waiting));
  return waiting > 0 ? t("connection.offline_waiting").replace("{n}", String(waiting)) : t("connection.offline");
}

/** Whether the backend answers, and how many writes made here still wait for it. */
export function ConnectionBadge() {
  const { t } = useI18n();
  const { phase, waiting } = useConnectionState();
  const { Icon, className } = LOOK[phase];
  const text = label(t, phase, waiting);
  return (
    <span role="status" data-testid="connection-state" data-state={phase} data-waiting={waiting} title={text} aria-label={text}
      className={cx("flex h-8 shrink-0 items-center gap-1.5 rounded-full px-2.5 text-xs font-semibold whitespace-nowrap", className)}>
      <Icon aria-hidden className={cx("size-3.5", phase === "syncing" && "animate-spin")} />
      <span className={cx(phase === "online" && "hidden xl:inline")}>{text}</span>
    </span>
  );
}
