// Live-order figures: a diner orders at one table per second for a minute while the console shows the
// orders list; for each order the page records when its row is drawn and when the new-order alert shows.
// Latency runs from the order's server timestamp (its transaction) to those moments; prints p50, p99, max.
// Needs the local stack (`scripts/stack up`) and a built console (`npx vite build` in app/). With --shell
// the console runs in the desktop shell (built, with the console embedded) on an Xvfb display of its own,
// instead of headless Chromium; VOREL_SHELL_BINARY picks another build of the shell than build/asan.
import { chromium } from "playwright-core";
import { call, createStore, findPlainItem, openShellSignedIn, percentile, sql, stackEnv, submitDinerRound } from "../bench-sync/harness.mjs";

const ORDERS = Number(process.env.BENCH_LIVE_ORDERS ?? 60);
const INTERVAL_MS = 1_000;
const TARGET_P99_MS = 250;

/** One table per order, so every order is a new row rather than a round of an earlier one. */
async function benchTables(merchantId) {
  await sql(`INSERT INTO tables (merchant_id, table_number, qr_code_token)
             SELECT '${merchantId}', 'B' || n, 'BL' || substr(md5(random()::text), 1, 12) FROM generate_series(1, ${ORDERS + 1}) n;`);
  const out = await sql(`SELECT qr_code_token FROM tables WHERE merchant_id = '${merchantId}' AND table_number LIKE 'B%' ORDER BY length(table_number), table_number;`);
  return out.split("\n").map((s) => s.trim()).filter(Boolean);
}

const IN_SHELL = process.argv.includes("--shell");

/** Runs in the page: notes the wall-clock moment each order row and each alert appear. */
function watchLiveOrders() {
  const seen = { rows: {}, alerts: [] };
  window.__liveBench = seen;
  new MutationObserver(() => {
    const now = performance.timeOrigin + performance.now();
    for (const row of document.querySelectorAll("[data-testid=orders-list] [data-order-id]")) {
      const id = row.getAttribute("data-order-id");
      if (id && !(id in seen.rows)) seen.rows[id] = now;
    }
    for (const alert of document.querySelectorAll("[role=alert]")) {
      if (alert.textContent?.includes("New order received!") && !alert.__counted) {
        alert.__counted = true;
        seen.alerts.push(now);
      }
    }
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

async function openInChromium(env, store) {
  const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  // Installed before the console loads; headless Chromium has no sound to play.
  await page.addInitScript(() => {
    HTMLMediaElement.prototype.play = () => Promise.resolve();
  });
  await page.addInitScript(watchLiveOrders);
  await page.goto(`${env.VOREL_BACKEND_URL}/#/login`);
  await page.locator("#email").fill(store.email);
  await page.locator("#password").fill(store.password);
  await page.getByRole("button", { name: "Sign in", exact: true }).click();
  await page.getByTestId("merchant-layout").waitFor({ timeout: 30_000 });
  await page.goto(`${env.VOREL_BACKEND_URL}/#/orders`);
  await page.getByTestId("orders-page").waitFor();
  return { run: (body) => page.evaluate(`(() => { ${body} })()`), close: () => browser.close() };
}

async function openInShell(env, store) {
  const { shell, harness, session } = await openShellSignedIn(env, store);
  try {
    await shell.goTo(session, "/orders");
    await shell.find(session, { testId: "orders-page" });
    await session.execute(`(${watchLiveOrders})()`);
    const close = async () => {
      await session.delete();
      await harness.stop();
    };
    return { run: (body) => session.execute(body), close };
  } catch (error) {
    await harness.stop();
    throw error;
  }
}

/** One order before the clock starts, drawn live, shows the console's live connection is up. */
async function warmUp(env, view, token, itemId) {
  const id = await submitDinerRound(env, token, itemId);
  const deadline = Date.now() + 60_000;
  while (!(await view.run(`return "${id}" in window.__liveBench.rows`))) {
    if (Date.now() > deadline) throw new Error("the console never drew the warm-up order live");
    await new Promise((r) => setTimeout(r, 200));
  }
  await view.run("window.__liveBench.alerts.length = 0");
}

async function main() {
  const env = stackEnv();
  const store = await createStore(env, "bench-live");
  const tokens = await benchTables(store.merchantId);
  const itemId = findPlainItem(await call(env, "/db/v1/rpc/diner_get_table", { p_token: tokens[0] }));
  const view = await (IN_SHELL ? openInShell : openInChromium)(env, store);
  try {
    await warmUp(env, view, tokens[ORDERS], itemId);
    const orderIds = [];
    const start = Date.now();
    for (let i = 0; i < ORDERS; i++) {
      const due = start + i * INTERVAL_MS;
      if (due > Date.now()) await new Promise((r) => setTimeout(r, due - Date.now()));
      orderIds.push(await submitDinerRound(env, tokens[i], itemId));
    }
    await new Promise((r) => setTimeout(r, 3_000));
    const seen = await view.run("return window.__liveBench");
    const ids = orderIds.map((id) => `'${id}'`).join(",");
    const committed = Object.fromEntries(
      (await sql(`SELECT id, (extract(epoch FROM created_at) * 1000)::bigint FROM orders WHERE id IN (${ids});`))
        .split("\n").filter(Boolean).map((line) => line.split("|")).map(([id, ms]) => [id, Number(ms)]),
    );
    const drawn = orderIds.filter((id) => seen.rows[id] !== undefined).map((id) => seen.rows[id] - committed[id]).sort((a, b) => a - b);
    const alerts = seen.alerts.slice().sort((a, b) => a - b);
    const commits = orderIds.map((id) => committed[id]).sort((a, b) => a - b);
    const alerted = alerts.map((at, i) => at - commits[i]).filter((ms) => Number.isFinite(ms)).sort((a, b) => a - b);
    const line = (name, values) =>
      console.log(`${name.padEnd(22)} n=${values.length}/${ORDERS}  p50=${percentile(values, 50).toFixed(0)} ms  p99=${percentile(values, 99).toFixed(0)} ms  max=${values.at(-1)?.toFixed(0)} ms`);
    console.log(`bench-live: ${ORDERS} orders at one per second, orders list open in ${IN_SHELL ? "the desktop shell" : "Chromium"}`);
    line("commit → row drawn", drawn);
    line("commit → alert shown", alerted);
    const p99 = percentile(drawn, 99);
    console.log(`target p99 < ${TARGET_P99_MS} ms: ${drawn.length === ORDERS && p99 < TARGET_P99_MS ? "met" : "NOT met"}`);
  } finally {
    await view.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
