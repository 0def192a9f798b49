#!/usr/bin/env node
// Diners at scale against the local stack, with the console open in Chromium: 200 diners over 50
// tables each send a round every 10 s for a minute. Prints p50/p99 from "Send to kitchen" to the
// order on the console (its gateway event for every round, and the order row drawn for each table's
// first round), from staff's confirmation to the diner's socket seeing "CONFIRMED", and the diner
// page's first load (cold cache, until the menu is usable) on emulated slow 4G and 3G links, next to
// the figures from before the page asked for its table ahead of its scripts and diner answers were
// compressed, with the size of the page's inline script (what a phone runs before the menu) and when
// its later parts (the sheets) had arrived.
import { gzipSync } from "node:zlib";
import { chromium } from "playwright-core";
import { openLiveSocket } from "../bench-common/liveSocket.mjs";
import { call, createStore, findPlainItem, sql, stackEnv } from "../bench-sync/harness.mjs";

const TABLES = 50;
const DINERS_PER_TABLE = 4;
const ROUND_EVERY_MS = 10_000;
const RUN_MS = 60_000;
const SLOW_4G = { offline: false, latency: 150, downloadThroughput: (1.6 * 1024 * 1024) / 8, uploadThroughput: (750 * 1024) / 8 };
// Chromium's "Slow 3G" preset.
const SLOW_3G = { offline: false, latency: 2000, downloadThroughput: (400 * 1024) / 8, uploadThroughput: (400 * 1024) / 8 };
const FIRST_LOADS = [
  { name: "slow 4G", network: SLOW_4G, target: 1500, before: "2.44 s" },
  { name: "3G", network: SLOW_3G, target: 5000, before: "8.4–8.9 s" },
];
const FIRST_LOAD_RUNS = 3;
const INITIAL_SCRIPT = { target: 80_000, before: "81,699 bytes" };

const env = stackEnv();
const percentile = (xs, p) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.ceil((p / 100) * s.length) - 1)] : NaN;
};
const report = (label, xs, target) =>
  console.log(`${label}: n=${xs.length} p50=${percentile(xs, 50).toFixed(0)} ms p99=${percentile(xs, 99).toFixed(0)} ms (target < ${target} ms)`);

/** The page's inline module script as served, gzipped at level 9, and the chunks it fetches later. */
async function scriptSizes(token) {
  const page = await (await fetch(`${env.VOREL_BACKEND_URL}/diner/t/${token}`)).text();
  const inline = /<script type="module">([\s\S]*?)<\/script>/.exec(page)?.[1] ?? "";
  const chunks = [...inline.matchAll(/import\("(\/diner\/assets\/[^"]+\.js)"\)/g)].map((m) => m[1]);
  const later = await Promise.all(chunks.map(async (url) => gzipSync(await (await fetch(`${env.VOREL_BACKEND_URL}${url}`)).text(), { level: 9 }).length));
  return { initial: gzipSync(inline, { level: 9 }).length, later: later.reduce((a, b) => a + b, 0) };
}

async function main() {
  const store = await createStore(env, "bench-diner");
  const m = store.merchantId;
  await sql(`INSERT INTO tables (merchant_id, table_number, qr_code_token) SELECT '${m}', 'B' || n, private.new_table_token() FROM generate_series(1, ${TABLES}) n;`);
  const tokens = (await sql(`SELECT qr_code_token FROM tables WHERE merchant_id = '${m}' AND table_number LIKE 'B%' ORDER BY table_number;`)).split("\n");
  const itemId = findPlainItem((await call(env, "/db/v1/rpc/diner_get_table", { p_token: tokens[0] })).menu);

  const sizes = await scriptSizes(tokens[0]);
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ["--no-sandbox", "--disable-gpu"] });
  // First loads of the diner page with an empty cache: the median of a few runs per network.
  const firstLoads = [];
  for (const profile of FIRST_LOADS) {
    const runs = [];
    const laterRuns = [];
    for (let run = 0; run < FIRST_LOAD_RUNS; run += 1) {
      const phone = await browser.newContext({ viewport: { width: 360, height: 740 }, isMobile: true, hasTouch: true });
      const page = await phone.newPage();
      const cdp = await phone.newCDPSession(page);
      await cdp.send("Network.enable");
      await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
      await cdp.send("Network.emulateNetworkConditions", profile.network);
      const started = Date.now();
      const laterArrived = sizes.later === 0 ? Promise.resolve(NaN) : page.waitForEvent("requestfinished", { predicate: (r) => r.url().includes("/diner/assets/"), timeout: 60_000 })
        .then(() => Date.now() - started, () => NaN);
      await page.goto(`${env.VOREL_BACKEND_URL}/diner/t/${tokens[run % tokens.length]}`);
      await page.locator("[data-item]").first().waitFor({ timeout: 60_000 });
      runs.push(Date.now() - started);
      laterRuns.push(await laterArrived);
      await phone.close();
    }
    firstLoads.push({ ...profile, ms: percentile(runs, 50), runs, later: percentile(laterRuns, 50) });
  }

  // The console on its orders list, noting when each order row is first drawn.
  const consoleContext = await browser.newContext({ viewport: { width: 1200, height: 800 } });
  await consoleContext.addInitScript(() => {
    const w = window;
    w.__drawn = {};
    new MutationObserver(() => {
      for (const el of document.querySelectorAll("[data-testid=orders-list] [data-order-id]")) {
        const id = el.getAttribute("data-order-id");
        if (!(id in w.__drawn)) w.__drawn[id] = Date.now();
      }
    }).observe(document, { subtree: true, childList: true });
  });
  const staff = await consoleContext.newPage();
  await staff.goto(`${env.VOREL_BACKEND_URL}/#/login`);
  await staff.locator("#email").fill(store.email);
  await staff.locator("#password").fill(store.password);
  await staff.locator("#password").press("Enter");
  await staff.getByTestId("merchant-layout").waitFor({ timeout: 60_000 });
  await staff.goto(staff.url().replace(/#.*$/, "#/orders"));
  await staff.getByTestId("orders-page").waitFor();
  await staff.waitForFunction(() => document.documentElement.dataset.gateway === "connected", null, { timeout: 30_000 });

  const consoleSeen = [];
  const confirmSeen = [];
  const sentAt = new Map(); // order id → time of its latest round
  const confirmedAt = new Map();
  const firstRound = new Map();
  await openLiveSocket(env.VOREL_GATEWAY_URL, { type: "auth", token: store.token }, (msg, at) => {
    if (!msg.type?.startsWith("ORDER_")) return;
    const sent = sentAt.get(msg.record.id);
    if (sent !== undefined) {
      consoleSeen.push(at - sent);
      sentAt.delete(msg.record.id);
    }
  });

  const diners = [];
  for (let t = 0; t < TABLES; t += 1) {
    for (let d = 0; d < DINERS_PER_TABLE; d += 1) diners.push({ token: tokens[t], session: null, ws: null });
  }
  const onDiner = (msg, at) => {
    if (msg.type !== "DINER_ORDER" || msg.order?.status !== "CONFIRMED") return;
    const confirmed = confirmedAt.get(msg.order.id);
    if (confirmed !== undefined) {
      confirmSeen.push(at - confirmed);
      confirmedAt.delete(msg.order.id);
    }
  };

  const round = async (diner) => {
    const before = Date.now();
    const answer = await call(env, "/db/v1/rpc/diner_submit_round", {
      p_token: diner.token, p_items: [{ item_id: itemId, quantity: 1 }], p_session_id: diner.session,
    });
    if (!answer.success) throw new Error(answer.message);
    sentAt.set(answer.order_id, before);
    if (!firstRound.has(answer.order_id)) firstRound.set(answer.order_id, before);
    if (!diner.ws) {
      diner.session = answer.session_id;
      diner.ws = await openLiveSocket(env.VOREL_GATEWAY_URL, { type: "diner", ticket: answer.live_ticket }, onDiner);
    }
    const confirmStart = Date.now();
    confirmedAt.set(answer.order_id, confirmStart);
    await call(env, "/db/v1/rpc/update_order_status_safe", { p_order_id: answer.order_id, p_status: "CONFIRMED" }, store.token);
  };

  const end = Date.now() + RUN_MS;
  await Promise.all(diners.map(async (diner, n) => {
    await new Promise((r) => setTimeout(r, (n * ROUND_EVERY_MS) / diners.length));
    while (Date.now() < end) {
      const next = Date.now() + ROUND_EVERY_MS;
      await round(diner).catch((e) => console.error(`round: ${e.message}`));
      await new Promise((r) => setTimeout(r, Math.max(0, next - Date.now())));
    }
  }));
  await new Promise((r) => setTimeout(r, 3000));
  const drawn = await staff.evaluate(() => window.__drawn);
  const drawDelays = [...firstRound].filter(([id]) => id in drawn).map(([id, at]) => drawn[id] - at);

  console.log(`bench-diner: ${diners.length} diners over ${TABLES} tables, a round every ${ROUND_EVERY_MS / 1000} s for ${RUN_MS / 1000} s`);
  report("send → console gateway event (every round)", consoleSeen, 300);
  report("send → order row drawn on the console (first rounds)", drawDelays, 300);
  report("staff confirm → diner sees CONFIRMED", confirmSeen, 300);
  for (const f of firstLoads) {
    console.log(`diner page first load on ${f.name}: ${f.ms} ms median of ${f.runs.join(", ")} (target < ${f.target} ms; before: ${f.before})${Number.isNaN(f.later) ? "" : `; later parts there at ${f.later} ms`}`);
  }
  console.log(`diner page initial script: ${sizes.initial} bytes gzipped (target < ${INITIAL_SCRIPT.target}; before: ${INITIAL_SCRIPT.before}); later parts: ${sizes.later} bytes gzipped, fetched after the first paint`);
  for (const d of diners) d.ws?.close();
  await browser.close();
  process.exit(0);
}

main().catch((e) => {
  console.error(`bench-diner: ${e.stack ?? e.message}`);
  process.exit(1);
});
