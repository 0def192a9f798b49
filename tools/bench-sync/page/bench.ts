// Runs inside Chromium against the real backend: measures the data layer with the console's own code.
import { liveQuery } from "dexie";
import { createBackendClient, setBackendClient } from "../../../app/core/backend";
import { getOrders } from "../../../app/data/service/orders";
import { OfflineDatabase, setDb } from "../../../app/data/store/db";
import type { Order } from "../../../app/data/store/records";
import { fetchRemoteChanges } from "../../../app/data/sync";
import { publishTriggerNotification } from "../../../app/data/live/alerts";
import { startGateway } from "../../../app/data/live/GatewayClient";
import newOrderSound from "../../../ui-assets/new_order.mp3?url";
import serviceRequestSound from "../../../ui-assets/service_request.mp3?url";
import { IntervalClock, unionTime } from "./intervals";

interface Setup {
  url: string;
  anonKey: string;
  email: string;
  password: string;
  merchantId: string;
}

const network = new IntervalClock();
const writes = new IntervalClock();
let rowsWritten = 0;
let db: OfflineDatabase;

function instrumentedDb(name: string): OfflineDatabase {
  const instance = new OfflineDatabase(name);
  instance.use({
    stack: "dbcore",
    name: "benchWrites",
    create: (down) => ({
      ...down,
      table: (tableName) => {
        const table = down.table(tableName);
        return {
          ...table,
          mutate: async (req) => {
            const done = writes.begin();
            try {
              if (req.type === "put" || req.type === "add") rowsWritten += req.values.length;
              return await table.mutate(req);
            } finally {
              done();
            }
          },
        };
      },
    }),
  });
  return instance;
}

async function setup(s: Setup): Promise<void> {
  const client = createBackendClient({
    url: s.url,
    anonKey: s.anonKey,
    storage: localStorage,
    fetch: async (input, init) => {
      const done = network.begin();
      try {
        const response = await fetch(input, init);
        const body = await response.arrayBuffer();
        return new Response(body, { status: response.status, headers: response.headers });
      } finally {
        done();
      }
    },
  });
  const { error } = await client.auth.signInWithPassword({ email: s.email, password: s.password });
  if (error) throw new Error(`sign-in failed: ${error.message}`);
  setBackendClient(client);
  await openLocal();
}

async function openLocal(): Promise<void> {
  db = instrumentedDb("VorelOfflineDB");
  setDb(db);
  await db.open();
}

const deleteDatabase = (name: string) =>
  new Promise<void>((resolve, reject) => {
    const request = indexedDB.deleteDatabase(name);
    request.onsuccess = () => resolve();
    request.onerror = () => reject(request.error);
  });

/** An empty local store again, so the next full down-sync starts from nothing as the first did. */
async function resetLocal(): Promise<void> {
  db.close();
  await deleteDatabase("VorelOfflineDB");
  await openLocal();
}

async function timedSync(merchantId: string) {
  network.reset();
  writes.reset();
  rowsWritten = 0;
  const start = performance.now();
  await fetchRemoteChanges(merchantId, { force: true });
  const total = performance.now() - start;
  const net = network.total();
  const write = writes.total();
  const busy = unionTime(network.spansList(), writes.spansList());
  return { totalMs: total, networkMs: net, writeMs: write, mergeAndOtherMs: total - busy, rowsWritten };
}

/** What the page logs as failed while `work` runs: the console's sync reports its faults there instead of throwing. */
async function withLoggedFailures<T>(work: () => Promise<T>): Promise<{ result: T; failures: string[] }> {
  const failures: string[] = [];
  const { error, warn } = console;
  const keep = (original: typeof console.error) => (...args: unknown[]) => {
    failures.push(args.map((a) => (a instanceof Error ? a.message : String(a))).join(" "));
    original.apply(console, args);
  };
  console.error = keep(error);
  console.warn = keep(warn);
  try {
    return { result: await work(), failures };
  } finally {
    console.error = error;
    console.warn = warn;
  }
}

async function fullSync(merchantId: string) {
  const { result, failures } = await withLoggedFailures(() => timedSync(merchantId));
  if (result.rowsWritten === 0) {
    const why = failures.length ? failures.join("; ") : "nothing was logged as failed: the page was offline, another pull was running, or the store has no rows for this account";
    throw new Error(`the full down-sync wrote nothing: ${why}`);
  }
  const counts = {
    orders: await db.orders.count(),
    items: await db.items.count(),
    modifierGroups: await db.modifierGroups.count(),
    modifierOptions: await db.modifierOptions.count(),
    tables: await db.posTables.count(),
  };
  return { ...result, counts, rowsPerSecond: (result.rowsWritten / result.writeMs) * 1000 };
}

/** The same rows, put in one raw IndexedDB transaction into a copy of the schema: the ceiling. */
async function rawCeiling() {
  const tables = ["orders", "items", "categories", "posTables", "modifierGroups", "modifierOptions", "printers", "serviceRequests"];
  const rows: Record<string, unknown[]> = {};
  for (const t of tables) rows[t] = await db.table(t).toArray();
  const total = Object.values(rows).reduce((n, r) => n + r.length, 0);
  const schema = db.tables.map((t) => ({ name: t.name, indexes: t.schema.indexes.map((i) => ({ name: i.name, keyPath: i.keyPath })) }));
  await deleteDatabase("bench-raw-ceiling");
  const raw = await new Promise<IDBDatabase>((resolve, reject) => {
    const open = indexedDB.open("bench-raw-ceiling", 1);
    open.onupgradeneeded = () => {
      for (const t of schema) {
        const store = open.result.createObjectStore(t.name, { keyPath: t.name === "syncMetadata" ? "domain" : "id" });
        for (const i of t.indexes) store.createIndex(i.name, i.keyPath as string | string[]);
      }
    };
    open.onsuccess = () => resolve(open.result);
    open.onerror = () => reject(open.error);
  });
  const start = performance.now();
  await new Promise<void>((resolve, reject) => {
    const tx = raw.transaction(tables, "readwrite");
    for (const t of tables) for (const row of rows[t]!) tx.objectStore(t).put(row);
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error);
  });
  const ms = performance.now() - start;
  raw.close();
  return { rows: total, ms, rowsPerSecond: (total / ms) * 1000 };
}

async function incremental(merchantId: string) {
  return timedSync(merchantId);
}

const percentile = (values: number[], p: number) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)]!;
};

/** 100 live queries over the local store, 5 of which a category write affects. */
async function liveQueryDelay(merchantId: string, rounds = 60) {
  const categoryIds = (await db.categories.where("merchant_id").equals(merchantId).primaryKeys()) as string[];
  const target = categoryIds[0]!;
  let expected = -1;
  let pending: { left: number; resolve: () => void } | null = null;
  const subscriptions = [];
  for (let i = 0; i < 5; i++) {
    subscriptions.push(
      liveQuery(() => db.categories.where("merchant_id").equals(merchantId).toArray()).subscribe((rows) => {
        const row = rows.find((r) => r.id === target);
        if (pending && row?.sort_order === expected && --pending.left === 0) pending.resolve();
      }),
    );
  }
  for (let i = 0; i < 95; i++) {
    const categoryId = categoryIds[(i % (categoryIds.length - 1)) + 1]!;
    subscriptions.push(liveQuery(() => db.items.where("category_id").equals(categoryId).toArray()).subscribe(() => undefined));
  }
  await new Promise((r) => setTimeout(r, 1_000));
  const delays: number[] = [];
  for (let round = 0; round < rounds; round++) {
    expected = 10_000 + round;
    const reached = new Promise<void>((resolve) => (pending = { left: 5, resolve }));
    const start = performance.now();
    await db.categories.update(target, { sort_order: expected });
    await reached;
    delays.push(performance.now() - start);
    pending = null;
    await new Promise((r) => setTimeout(r, 20));
  }
  for (const s of subscriptions) s.unsubscribe();
  return { rounds, p50Ms: percentile(delays, 50), p95Ms: percentile(delays, 95), maxMs: Math.max(...delays) };
}

/** A page of 30 from 10,000 local orders of one merchant (five lines each), newest first. */
async function ordersPage(runs = 30) {
  const merchantId = "00000000-0000-4000-8000-00000000beef";
  const base = Date.parse("2026-03-14T00:00:00Z");
  const orders: Order[] = Array.from({ length: 10_000 }, (_, i) => ({
    id: `bench-order-${i}`,
    merchant_id: merchantId,
    status: ["PENDING", "CONFIRMED", "COMPLETED", "CANCELLED"][i % 4]!,
    table_number: String(i % 200),
    order_number: `B-${i}`,
    created_at: new Date(base + i * 7_000).toISOString(),
    updated_at: new Date(base + i * 7_000).toISOString(),
    sync_status: "SYNCED",
    order_items: Array.from({ length: 5 }, (_, j) => ({ id: `bench-line-${i}-${j}`, order_id: `bench-order-${i}`, item_name: `Item ${j}`, quantity: 1, unit_price: 4.5, line_total: 4.5 })),
  }));
  await db.orders.bulkPut(orders);
  for (let warm = 0; warm < 3; warm++) await getOrders(merchantId, { limit: 30, offset: 0 });
  const times: number[] = [];
  let first: string[] = [];
  for (let run = 0; run < runs; run++) {
    const start = performance.now();
    const { data } = await getOrders(merchantId, { limit: 30, offset: 0 });
    times.push(performance.now() - start);
    first = (data ?? []).slice(0, 2).map((o) => o.id);
  }
  const filtered: number[] = [];
  for (let run = 0; run < runs; run++) {
    const start = performance.now();
    await getOrders(merchantId, { status: ["PENDING", "CONFIRMED"], limit: 30, offset: 30 });
    filtered.push(performance.now() - start);
  }
  return { p50Ms: percentile(times, 50), p95Ms: percentile(times, 95), filteredP50Ms: percentile(filtered, 50), firstIds: first };
}

// ── checks of the browser side used by the end-to-end suite ──

const played: string[] = [];
let stopLive: (() => void) | null = null;

/** Mounts the live connection as the signed-in layout does, recording which sounds were started. */
async function startLive(merchantId: string, gatewayUrl: string): Promise<void> {
  HTMLMediaElement.prototype.play = function (this: HTMLMediaElement) {
    played.push(this.src);
    return Promise.resolve();
  };
  publishTriggerNotification();
  stopLive = startGateway(merchantId, gatewayUrl);
}

async function liveState(orderId: string) {
  const order = await db.orders.get(orderId);
  return { order: order ?? null, played: [...played] };
}

function endLive(): void {
  stopLive?.();
}

/** Both alert sounds decode as audio; answers their lengths in seconds. */
async function decodeSounds() {
  const context = new OfflineAudioContext(1, 44_100, 44_100);
  const lengths: Record<string, number> = {};
  for (const [name, url] of [["new_order.mp3", newOrderSound], ["service_request.mp3", serviceRequestSound]] as const) {
    const buffer = await (await fetch(url)).arrayBuffer();
    lengths[name] = (await context.decodeAudioData(buffer)).duration;
  }
  return { lengths, urls: [newOrderSound, serviceRequestSound] };
}

declare global {
  interface Window {
    bench: Record<string, (...args: never[]) => Promise<unknown>>;
  }
}

window.bench = { setup, openLocal, resetLocal, fullSync, rawCeiling, incremental, liveQueryDelay, ordersPage, startLive, liveState, endLive, decodeSounds } as never;
