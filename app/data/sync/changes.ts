import type { Order, ServiceRequest } from "../store/records";
import { dispatchWindowEvent } from "../util/env";
import type { SyncDomain } from "./constants";
import type { MergeOutcome } from "./merge";

/** The lists that show each domain's rows: what a live update or a pull of that domain tells to reload. */
export const DOMAIN_LISTS: Readonly<Record<SyncDomain, readonly string[]>> = {
  categories: ["categories"],
  items: ["items"],
  tables: ["tables", "home-stats"],
  printers: ["printers"],
  modifier_groups: ["modifier-groups"],
  modifier_options: ["modifier-groups"],
  orders: ["orders", "home-stats"],
  service_requests: ["service-requests", "home-stats"],
};

/** Dispatches "invalidate-<list>" once for each list that shows one of the domains. */
export function invalidateDomains(domains: Iterable<SyncDomain>): void {
  const lists = new Set<string>();
  for (const domain of domains) for (const list of DOMAIN_LISTS[domain]) lists.add(list);
  for (const list of lists) dispatchWindowEvent(`invalidate-${list}`);
}

/** The same for rows of one domain known by id: a list that can re-read just those rows may do so. */
export function invalidateRows(domain: SyncDomain, ids: readonly string[]): void {
  for (const list of DOMAIN_LISTS[domain]) dispatchWindowEvent(`invalidate-${list}`, { ids });
}

/** What one pull changed in the local store: the domains whose lists must reload, and arrivals new to it. */
export class PullChanges {
  readonly domains = new Set<SyncDomain>();
  readonly newOrders: Order[] = [];
  /** Orders already held whose copy brought a round the store had not seen. */
  readonly grownOrders: Order[] = [];
  readonly newServiceRequests: ServiceRequest[] = [];

  record(domain: SyncDomain, outcome: MergeOutcome & { grown?: Order[] }): void {
    if (outcome.changed > 0) this.domains.add(domain);
    if (domain === "orders") {
      this.newOrders.push(...(outcome.added as Order[]));
      this.grownOrders.push(...(outcome.grown ?? []).filter((order) => !outcome.added.some((added) => added.id === order.id)));
    }
    if (domain === "service_requests") this.newServiceRequests.push(...(outcome.added as ServiceRequest[]));
  }

  /** Lets the lists of every changed domain reload, as live updates do. */
  announce(): void {
    invalidateDomains(this.domains);
  }
}
