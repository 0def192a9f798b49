#!/usr/bin/env node
// make bench-sync: seeds a large store on the local stack, runs the console's data layer in Chromium
// against it and prints the figures next to their targets.
import { spawn } from "node:child_process";
import { createReadStream, existsSync, readFileSync, rmSync, mkdtempSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";
import { chromium } from "playwright-core";
import { changeSql, seedSql } from "./seed.mjs";

const root = fileURLToPath(new URL("../../", import.meta.url));
const outDir = join(root, "build/bench-sync");

function stackEnv() {
  const file = join(root, ".local/stack.env");
  if (!existsSync(file)) throw new Error(`${file} is missing: run scripts/stack up first`);
  const env = {};
  for (const line of readFileSync(file, "utf8").split("\n")) {
    const m = line.match(/^\s*(?:export\s+)?([A-Z0-9_]+)=(.*)$/);
    if (m) env[m[1]] = m[2].replace(/^(['"])(.*)\1$/, "$2");
  }
  return env;
}

function sql(text) {
  return new Promise((resolve, reject) => {
    const child = spawn(join(root, "scripts/pg"), ["psql", "-d", "vorel", "-At", "-q", "-f", "-"], { cwd: root });
    let out = "";
    let err = "";
    child.stdout.on("data", (d) => (out += d));
    child.stderr.on("data", (d) => (err += d));
    child.on("close", (code) => (code === 0 ? resolve(out.trim()) : reject(new Error(`psql: ${err}`))));
    child.stdin.end(text);
  });
}

async function call(env, path, body, token) {
  const response = await fetch(`${env.VOREL_BACKEND_URL}${path}`, {
    method: "POST",
    headers: { apikey: env.VOREL_ANON_KEY, "Content-Type": "application/json", ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: JSON.stringify(body),
  });
  const json = await response.json();
  if (!response.ok) throw new Error(`${path}: ${JSON.stringify(json)}`);
  return json;
}

async function createStore(env) {
  const email = `bench-${Date.now()}@example.test`;
  const password = `bench-${Math.random().toString(36).slice(2)}-Aa1!`;
  await call(env, "/auth/v1/signup", { email, password, data: { restaurant_name: "Bench Bistro", region: "na" } });
  await sql(`UPDATE auth.users SET email_confirmed_at = coalesce(email_confirmed_at, now()) WHERE email = '${email}';`);
  const session = await call(env, "/auth/v1/token?grant_type=password", { email, password });
  const store = await call(env, "/db/v1/rpc/apply_merchant_template", { p_template_id: "e1b10000-0000-4000-a000-000000000001" }, session.access_token);
  if (!store.success) throw new Error(`store: ${JSON.stringify(store)}`);
  return { email, password, merchantId: store.merchant_id };
}

function serve(dir) {
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname));
    let file = join(dir, path);
    if (!file.startsWith(dir) || !existsSync(file) || path.endsWith("/")) file = join(dir, "index.html");
    res.setHeader("Content-Type", extname(file) === ".js" ? "text/javascript" : "text/html");
    createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

const fmt = (ms) => `${ms.toFixed(1)} ms`;
const verdict = (ok) => (ok ? "ok" : "MISSED");

async function main() {
  const env = stackEnv();
  console.log("bench-sync: building the page…");
  await build({ root: join(root, "tools/bench-sync/page"), logLevel: "warn", build: { outDir, emptyOutDir: true } });
  console.log("bench-sync: creating and seeding a store (2,000 items, 300 groups, 3,000 options, 200 tables, 5,000 orders, 25,000 lines)…");
  const store = await createStore(env);
  const seedStart = performance.now();
  await sql(seedSql(store.merchantId));
  console.log(`bench-sync: seeded in ${fmt(performance.now() - seedStart)}`);

  const server = await serve(outDir);
  const profile = mkdtempSync(join(tmpdir(), "bench-sync-"));
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  try {
    const page = await browser.newPage();
    page.on("pageerror", (e) => console.error("page error:", e));
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForFunction(() => !!window.bench);
    await page.evaluate((s) => window.bench.setup(s), { url: env.VOREL_BACKEND_URL, anonKey: env.VOREL_ANON_KEY, ...store });

    const full = await page.evaluate((m) => window.bench.fullSync(m), store.merchantId);
    const raw = await page.evaluate(() => window.bench.rawCeiling());
    await sql(changeSql(store.merchantId));
    const inc = await page.evaluate((m) => window.bench.incremental(m), store.merchantId);
    const live = await page.evaluate((m) => window.bench.liveQueryDelay(m), store.merchantId);
    const pageOfOrders = await page.evaluate(() => window.bench.ordersPage());

    const ratio = full.rowsPerSecond / raw.rowsPerSecond;
    console.log("");
    console.log("bench-sync results (Chromium, local stack)");
    console.log(`  local rows after full sync: ${JSON.stringify(full.counts)}`);
    console.log(`  full down-sync, empty store → ready: ${fmt(full.totalMs)}  (network ${fmt(full.networkMs)}, merge and other ${fmt(full.mergeAndOtherMs)}, write ${fmt(full.writeMs)})  target < 4000 ms: ${verdict(full.totalMs < 4000)}`);
    console.log(`  write rate: ${full.rowsPerSecond.toFixed(0)} rows/s (${full.rowsWritten} rows) vs raw IndexedDB ceiling ${raw.rowsPerSecond.toFixed(0)} rows/s (${raw.rows} rows in ${fmt(raw.ms)}) = ${ratio.toFixed(2)}×  target ≥ 0.8×: ${verdict(ratio >= 0.8)}`);
    console.log(`  incremental pull, 50 changed rows: ${fmt(inc.totalMs)}  (network ${fmt(inc.networkMs)}, ${inc.rowsWritten} rows written)  target < 150 ms: ${verdict(inc.totalMs < 150)}`);
    console.log(`  local write → live query callback, 100 open / 5 affected: p50 ${fmt(live.p50Ms)}, p95 ${fmt(live.p95Ms)}, max ${fmt(live.maxMs)} over ${live.rounds} writes  target p95 < 10 ms: ${verdict(live.p95Ms < 10)}`);
    console.log(`  getOrders page of 30 from 10,000 local orders: p50 ${fmt(pageOfOrders.p50Ms)}, p95 ${fmt(pageOfOrders.p95Ms)} (status-filtered second page p50 ${fmt(pageOfOrders.filteredP50Ms)})  target < 20 ms: ${verdict(pageOfOrders.p95Ms < 20)}`);
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
    server.close();
  }
}

main().catch((err) => {
  console.error("bench-sync failed:", err);
  process.exit(1);
});
