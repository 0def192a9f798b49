import type { Order, ServiceRequest } from "../store/records";
import { catchUpRemoteChanges, highestRound, PULL_OVERLAP_MS, wasPlacedHere, type CatchUpResult } from "../sync";
import { refreshCachedMerchant } from "../service/session";
import { alertArrival } from "./alerts";
import { alertsAsNewOrder } from "./orderAlertPolicy";
import { FIRST_RECONNECT_MS, RECONNECT_CAP_MS } from "./gatewayConnection";

/** What the console knows about an admission ("CONNECTED"). */
export interface Admission {
  /** This client was admitted before, so its own disconnection may have hidden events. */
  readmitted: boolean;
  /** The gateway says notifications were dropped on its side (`events_missed`). */
  eventsMissed: boolean;
}

/**
 * The earliest creation time of an arrival the catch-up announces, or null to announce nothing. Arrivals
 * are announced only when live events may have been missed, and only those the store could not have
 * held at its last complete down-sync (the pull overlap allows for late commits and clock skew), so a
 * console that never synced does not alert its whole backlog.
 */
export function announceFloor(admission: Admission, previousRefresh: string | null): number | null {
  if (!admission.readmitted && !admission.eventsMissed) return null;
  const at = previousRefresh ? Date.parse(previousRefresh) : NaN;
  return Number.isFinite(at) ? at - PULL_OVERLAP_MS : null;
}

const createdSince = (floor: number) => (row: { created_at?: string | null }) =>
  !!row.created_at && Date.parse(row.created_at) >= floor;

/** The newest line of an order's latest round, which dates the round. */
const latestRound = (order: Order) => {
  const round = highestRound(order);
  return { created_at: (order.order_items ?? []).filter((l) => Number(l.submission_round ?? 1) === round).map((l) => l.created_at ?? "").sort().at(-1) };
};

/** The arrivals of a catch-up that staff would have been alerted to, had their events come. */
export function missedArrivals(result: CatchUpResult, admission: Admission): { orders: Order[]; rounds: Order[]; requests: ServiceRequest[] } {
  const floor = announceFloor(admission, result.previousRefresh);
  if (floor === null) return { orders: [], rounds: [], requests: [] };
  const since = createdSince(floor);
  return {
    orders: result.changes.newOrders.filter((o) => alertsAsNewOrder(o.status) && since(o)),
    rounds: result.changes.grownOrders.filter((o) => alertsAsNewOrder(o.status) && since(latestRound(o)) && !wasPlacedHere(o, highestRound(o))),
    requests: result.changes.newServiceRequests.filter((r) => !r.deleted_at && r.status === "PENDING" && since(r)),
  };
}

export interface CatchUpDeps {
  catchUp: (merchantId: string) => Promise<CatchUpResult>;
  alert: typeof alertArrival;
}

/** The forced pull, and the store's settings, whose live updates may have been missed as well. */
async function catchUpWithSettings(merchantId: string): Promise<CatchUpResult> {
  const result = await catchUpRemoteChanges(merchantId);
  await refreshCachedMerchant(merchantId).catch((error) => console.warn("[GatewayWS] store settings not re-read:", error));
  return result;
}

const DEFAULT_DEPS: CatchUpDeps = { catchUp: catchUpWithSettings, alert: alertArrival };

/**
 * Catches up after every admission with a forced pull, retried with back-off until it completes (the
 * backend may still be recovering when the gateway admits again), then alerts once per kind of missed
 * arrival: a burst would show only the last toast anyway.
 */
export class CatchUp {
  private admissions = 0;
  private generation = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly merchantId: string, private readonly deps: CatchUpDeps = DEFAULT_DEPS) {}

  admitted(eventsMissed: boolean): Promise<void> {
    const admission = { readmitted: this.admissions > 0, eventsMissed };
    this.admissions += 1;
    this.cancelRetry();
    return this.attempt(++this.generation, admission, FIRST_RECONNECT_MS);
  }

  stop(): void {
    this.generation += 1;
    this.cancelRetry();
  }

  private async attempt(generation: number, admission: Admission, delay: number): Promise<void> {
    let result: CatchUpResult;
    try {
      result = await this.deps.catchUp(this.merchantId);
    } catch (err) {
      if (generation !== this.generation) return;
      console.warn(`[GatewayWS] catch-up failed, retry in ${delay}ms:`, err);
      this.timer = setTimeout(() => void this.attempt(generation, admission, Math.min(delay * 2, RECONNECT_CAP_MS)), delay);
      return;
    }
    const missed = missedArrivals(result, admission);
    if (missed.orders.length > 0) this.deps.alert("order", missed.orders);
    if (missed.rounds.length > 0) this.deps.alert("round", missed.rounds);
    if (missed.requests.length > 0) this.deps.alert("serviceRequest", missed.requests);
  }

  private cancelRetry(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }
}
