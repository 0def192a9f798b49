import { backendClient } from "../../core/backend";
import { getDb } from "../store/db";
import type { BaseRecord, Order, ServiceRequest } from "../store/records";
import { advanceBookmark, maxUpdatedAt, overlapStart, readBookmark } from "./bookmarks";
import { GROUP_ID_CHUNK, GROUP_SELECT, ITEM_SELECT, OPERATIONAL_WINDOW_MS, OPTION_SELECT, PULL_PAGE_SIZE, type SyncDomain } from "./constants";
import type { PullChanges } from "./changes";
import { lacksServerRows } from "./completeness";
import { storedGroup, storedItem, storedOption } from "./embedded";
import { mergeOrders, mergeRows, type MergeOutcome } from "./merge";

interface PullSpec {
  table: string;
  select: string;
  /** Equality filter that scopes the rows (the merchant, or nothing when `inIds` scopes them). */
  eq?: [string, string];
  inIds?: [string, string[]];
  /** Exclusive lower bound of `updated_at`, or null for everything. */
  after: string | null;
}

type Page = BaseRecord[];

function baseQuery(spec: PullSpec) {
  let query = backendClient.from(spec.table).select(spec.select);
  if (spec.eq) query = query.eq(spec.eq[0], spec.eq[1]);
  if (spec.inIds) query = query.in(spec.inIds[0], spec.inIds[1]);
  return query;
}

async function fetchPage(query: ReturnType<typeof baseQuery>): Promise<Page> {
  const { data, error } = await query;
  if (error) throw new Error(`${error.message}`);
  return (data as Page | null) ?? [];
}

/** One page after the cursor: first the rest of the rows sharing the cursor's `updated_at`, then later ones. */
async function fetchAfter(spec: PullSpec, cursor: { at: string; id: string } | null): Promise<Page> {
  let rows: Page = [];
  if (cursor) {
    rows = await fetchPage(baseQuery(spec).eq("updated_at", cursor.at).gt("id", cursor.id).order("id").limit(PULL_PAGE_SIZE));
  }
  if (rows.length < PULL_PAGE_SIZE) {
    let later = baseQuery(spec);
    const after = cursor?.at ?? spec.after;
    if (after) later = later.gt("updated_at", after);
    rows = rows.concat(await fetchPage(later.order("updated_at").order("id").limit(PULL_PAGE_SIZE - rows.length)));
  }
  return rows;
}

/**
 * Pages through the rows in (`updated_at`, `id`) order so no answer exceeds the server's row cap; rows
 * sharing one `updated_at` (a single transaction) are walked by id before moving past that time.
 * The next page is fetched while the current one is stored, but pages are handed to `onPage` strictly
 * in order, each before the next, so a failure keeps the work of every complete page.
 */
export async function pullPaged(spec: PullSpec, onPage: (rows: Page) => Promise<void>): Promise<void> {
  let next = fetchAfter(spec, null);
  for (;;) {
    const rows = await next;
    const last = rows[rows.length - 1];
    const more = rows.length === PULL_PAGE_SIZE && !!last?.updated_at;
    if (more) {
      next = fetchAfter(spec, { at: last!.updated_at!, id: last!.id });
      // Observed here so a failure while the current page is stored is not reported as unhandled.
      next.catch(() => undefined);
    }
    if (rows.length > 0) await onPage(rows);
    if (!more) return;
  }
}

type Merge = (rows: Page) => Promise<MergeOutcome>;

/** Merges each page, notes what it changed, then moves the domain's bookmark to that page's newest row. */
function pageSink(domain: SyncDomain, changes: PullChanges, merge: Merge) {
  return async (rows: Page) => {
    changes.record(domain, await merge(rows));
    const newest = maxUpdatedAt(rows);
    if (newest) await advanceBookmark(domain, newest);
  };
}

async function startOf(domain: SyncDomain, fullRefresh: boolean): Promise<{ bookmark: string | null; after: string | null }> {
  const bookmark = fullRefresh ? null : await readBookmark(domain);
  return { bookmark, after: bookmark ? overlapStart(bookmark) : null };
}

export interface PullRun {
  merchantId: string;
  fullRefresh: boolean;
  changes: PullChanges;
}

/** An incremental pull that leaves the store short of the server's live rows is followed by a complete one. */
async function pullDomain(run: PullRun, domain: SyncDomain, table: string, select: string, merge: Merge): Promise<void> {
  const { after } = await startOf(domain, run.fullRefresh);
  const pull = (from: string | null) =>
    pullPaged({ table, select, eq: ["merchant_id", run.merchantId], after: from }, pageSink(domain, run.changes, merge));
  await pull(after);
  if (after !== null && (await lacksServerRows(domain, table, run.merchantId))) await pull(null);
}

function chunk<T>(list: readonly T[], size: number): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < list.length; i += size) out.push(list.slice(i, i + size));
  return out;
}

async function pullModifierOptions(run: PullRun, groupIds: string[]): Promise<void> {
  if (groupIds.length === 0) return;
  const { after } = await startOf("modifier_options", run.fullRefresh);
  const sink = pageSink("modifier_options", run.changes, (rows) =>
    mergeRows("modifierOptions", rows.map(storedOption)));
  await settleAll(
    chunk(groupIds, GROUP_ID_CHUNK).map((ids) =>
      pullPaged({ table: "modifier_options", select: OPTION_SELECT, inIds: ["group_id", ids], after }, sink),
    ),
  );
}

/** Runs every pull to its end and then reports the first failure, so one failing domain spares the others. */
async function settleAll(tasks: Promise<void>[]): Promise<void> {
  const results = await Promise.allSettled(tasks);
  const failed = results.find((r): r is PromiseRejectedResult => r.status === "rejected");
  if (failed) throw failed.reason;
}

/** Categories, items, tables, printers, modifier groups, then the options of the merchant's groups. */
export async function pullBaseData(run: PullRun): Promise<void> {
  const groupsBookmark = run.fullRefresh ? null : await readBookmark("modifier_groups");
  // With a bookmark only changed groups arrive, so options are asked for every group already known.
  const knownGroupIds = groupsBookmark
    ? ((await getDb().modifierGroups.where("merchant_id").equals(run.merchantId).primaryKeys()) as string[])
    : null;
  const receivedGroupIds: string[] = [];
  const groups = pullDomain(run, "modifier_groups", "modifier_groups", GROUP_SELECT, (rows) => {
    receivedGroupIds.push(...rows.map((row) => row.id));
    return mergeRows("modifierGroups", rows.map(storedGroup));
  });
  const options = groups.then(() => pullModifierOptions(run, knownGroupIds ?? receivedGroupIds));
  await settleAll([
    pullDomain(run, "categories", "categories", "*", (rows) => mergeRows("categories", rows)),
    pullDomain(run, "items", "items", ITEM_SELECT, (rows) => mergeRows("items", rows.map(storedItem))),
    pullDomain(run, "tables", "tables", "*", (rows) => mergeRows("posTables", rows)),
    pullDomain(run, "printers", "printers", "*", (rows) => mergeRows("printers", rows)),
    groups,
    options,
  ]);
}

function flattenServiceRequest(row: ServiceRequest): ServiceRequest {
  const { tables, ...rest } = row as ServiceRequest & { tables?: { table_number?: string } | null };
  return { ...rest, table_number: rest.table_number ?? tables?.table_number ?? null };
}

async function operationalStart(domain: SyncDomain, floor: string, fullRefresh: boolean): Promise<string> {
  const { after } = await startOf(domain, fullRefresh);
  return after && after > floor ? after : floor;
}

/** Orders with their lines and service requests changed within the operational window. */
export async function pullOperationalData(run: PullRun): Promise<void> {
  const floor = new Date(Date.now() - OPERATIONAL_WINDOW_MS).toISOString();
  const [ordersAfter, requestsAfter] = await Promise.all([
    operationalStart("orders", floor, run.fullRefresh),
    operationalStart("service_requests", floor, run.fullRefresh),
  ]);
  const eq: [string, string] = ["merchant_id", run.merchantId];
  await settleAll([
    pullPaged(
      { table: "orders", select: "*, order_items(*)", eq, after: ordersAfter },
      pageSink("orders", run.changes, (rows) => mergeOrders(rows as Order[])),
    ),
    pullPaged(
      { table: "service_requests", select: "*, tables(table_number)", eq, after: requestsAfter },
      pageSink("service_requests", run.changes, (rows) => mergeRows("serviceRequests", (rows as ServiceRequest[]).map(flattenServiceRequest))),
    ),
  ]);
}

/** Base and operational data at once: the orders' pages then arrive while the base rows are stored. */
export function pullAll(run: PullRun): Promise<void> {
  return settleAll([pullBaseData(run), pullOperationalData(run)]);
}
