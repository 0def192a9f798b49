import { useSyncExternalStore } from "react";
import { standingAlerts } from "../live/alerts";
import type { StandingAlert } from "../live/standingAlerts";

let snapshot: StandingAlert[] = standingAlerts.list();
standingAlerts.subscribe(() => {
  snapshot = standingAlerts.list();
});

/** The alerts still waiting for staff, oldest first. */
export function useStandingAlerts(): StandingAlert[] {
  return useSyncExternalStore((listener) => standingAlerts.subscribe(listener), () => snapshot);
}
