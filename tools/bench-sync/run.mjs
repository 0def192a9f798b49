#!/usr/bin/env node
// make bench-sync: seeds a large store on the local stack, runs the console's data layer in Chromium
// against it and prints the figures next to their targets.
import { createStore, openHarness, sql, stackEnv } from "./harness.mjs";
import { changeSql, seedSql } from "./seed.mjs";

const fmt = (ms) => `${ms.toFixed(1)} ms`;
const verdict = (ok) => (ok ? "ok" : "MISSED");
const WRITE_RUNS = 5;
// The lowest of the runs must reach this share of one raw IndexedDB transaction.
const WRITE_TARGET = 0.9;
// VOREL_BENCH_ORDERS sets the store's orders (five lines each), to see how a full down-sync grows.
const ORDERS = Number(process.env.VOREL_BENCH_ORDERS ?? 5000);
const FULL_SYNC_TARGET_MS = 4000;
// The last full down-sync in the page may take at most this multiple of the first.
const REPEAT_TARGET = 1.2;

async function main() {
  const env = stackEnv();
  console.log(`bench-sync: creating and seeding a store (2,000 items, 300 groups, 3,000 options, 200 tables, ${ORDERS.toLocaleString("en")} orders, ${(5 * ORDERS).toLocaleString("en")} lines)…`);
  const store = await createStore(env, "bench");
  const seedStart = performance.now();
  await sql(seedSql(store.merchantId, ORDERS));
  console.log(`bench-sync: seeded in ${fmt(performance.now() - seedStart)}; building the page and starting Chromium…`);

  const harness = await openHarness();
  try {
    const { page } = harness;
    await page.evaluate((s) => window.bench.setup(s), { url: env.VOREL_BACKEND_URL, anonKey: env.VOREL_ANON_KEY, ...store });
    const fullSync = async (run) => {
      if (run > 0) await page.evaluate(() => window.bench.resetLocal());
      return page.evaluate((m) => window.bench.fullSync(m), store.merchantId);
    };
    // Full down-syncs from an empty local store one after another, as a page would run them: the raw
    // transactions of the pairs below leave the storage work of their own between syncs.
    const series = [];
    for (let run = 0; run < WRITE_RUNS; run++) series.push(await fullSync(run));
    // Then each beside the same rows put in one raw transaction: one pair alone swings by a third on a busy machine.
    const pairs = [];
    for (let run = 0; run < WRITE_RUNS; run++) {
      const full = await fullSync(1);
      const raw = await page.evaluate(() => window.bench.rawCeiling());
      pairs.push({ full, raw, ratio: full.rowsPerSecond / raw.rowsPerSecond });
    }
    const full = series[0];
    const { raw } = pairs[0];
    await sql(changeSql(store.merchantId));
    const inc = await page.evaluate((m) => window.bench.incremental(m), store.merchantId);
    const live = await page.evaluate((m) => window.bench.liveQueryDelay(m), store.merchantId);
    const orders = await page.evaluate(() => window.bench.ordersPage());
    if (harness.errors.length) throw harness.errors[0];

    const ratios = pairs.map((pair) => pair.ratio);
    const ratio = Math.min(...ratios);
    const totals = series.map((sync) => sync.totalMs);
    const repeat = totals.at(-1) / totals[0];
    console.log("");
    console.log("bench-sync results (Chromium, local stack)");
    console.log(`  local rows after full sync: ${JSON.stringify(full.counts)}`);
    console.log(`  full down-sync, empty store → ready: ${fmt(full.totalMs)} (network ${fmt(full.networkMs)}, merge and other ${fmt(full.mergeAndOtherMs)}, write ${fmt(full.writeMs)})  target < ${FULL_SYNC_TARGET_MS} ms: ${verdict(full.totalMs < FULL_SYNC_TARGET_MS)}`);
    console.log(`  full down-syncs in a row in one page: ${totals.map((ms) => ms.toFixed(0)).join(" / ")} ms, the last ${repeat.toFixed(2)}× the first  target ≤ ${REPEAT_TARGET}×: ${verdict(repeat <= REPEAT_TARGET)}`);
    console.log(`  write rate, first pair: ${pairs[0].full.rowsPerSecond.toFixed(0)} rows/s (${pairs[0].full.rowsWritten} rows) vs one raw IndexedDB transaction ${raw.rowsPerSecond.toFixed(0)} rows/s (${raw.rows} rows in ${fmt(raw.ms)})`);
    console.log(`  write rate over ${WRITE_RUNS} runs: ${ratios.map((r) => `${r.toFixed(2)}×`).join(" ")}, lowest ${ratio.toFixed(2)}×  target ≥ ${WRITE_TARGET}×: ${verdict(ratio >= WRITE_TARGET)}`);
    console.log(`BENCH-ROW|sync write rate, lowest of ${WRITE_RUNS} full down-syncs|${ratio.toFixed(2)}x one raw IndexedDB transaction|>= ${WRITE_TARGET}x|${ratio >= WRITE_TARGET ? "PASS" : "MISS"}`);
    console.log(`  incremental pull, 50 changed rows: ${fmt(inc.totalMs)} (network ${fmt(inc.networkMs)}, ${inc.rowsWritten} rows written)  target < 150 ms: ${verdict(inc.totalMs < 150)}`);
    console.log(`  local write → live query callback, 100 open / 5 affected: p50 ${fmt(live.p50Ms)}, p95 ${fmt(live.p95Ms)}, max ${fmt(live.maxMs)} over ${live.rounds} writes  target p95 < 10 ms: ${verdict(live.p95Ms < 10)}`);
    console.log(`  getOrders, page of 30 from 10,000 local orders: p50 ${fmt(orders.p50Ms)}, p95 ${fmt(orders.p95Ms)} (status-filtered second page p50 ${fmt(orders.filteredP50Ms)})  target < 20 ms: ${verdict(orders.p95Ms < 20)}`);
  } finally {
    await harness.close();
  }
}

main().catch((err) => {
  console.error("bench-sync failed:", err);
  process.exit(1);
});
