// make bench-soak: a service of VOREL_SOAK_MINUTES (default 20) with the console on its orders list in
// the desktop shell, signed in to a store of its own, while VOREL_SOAK_DINERS diners (default 20, one
// table each) order steadily through the diners' procedures: a round every 20 s, staff confirming each,
// and after three rounds staff complete the order, take cash and reset the table for the next party.
// Every minute it samples the PSS of the shell and its web processes (and the page's element count, to
// tell a growing document from a growing heap), the backend's RSS and open descriptors, PostgreSQL's
// client connections, and the time from a diner sending a round to the console drawing it. The first VOREL_SOAK_WARMUP_MINUTES (default 2) of service are printed but left out of the
// verdicts: the console's caches, the JIT and the diners' sockets fill in then. At the end it prints each
// series' least-squares slope per hour, and whether the targets hold: no figure grows (a slope that would
// add the figure's mean again within a 12-hour day, clear of the samples' noise), and the round → drawn
// p50 over the last tenth of the run within 1.2× of the first tenth's.
// Needs the local stack (`scripts/stack up`) and a built shell; VOREL_SHELL_BINARY picks the build.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { descendants, openDescriptors, pssByProcess, rssKiB } from "../bench-common/processes.mjs";
import { openLiveSocket } from "../bench-common/liveSocket.mjs";
import { call, createStore, findPlainItem, openShellSignedIn, percentile, repoRoot, sql, stackEnv } from "../bench-sync/harness.mjs";
import { RoundDraws } from "./roundDraws.mjs";
import { DAY_HOURS, fitLine, grows } from "./trend.mjs";

const MINUTES = Number(process.env.VOREL_SOAK_MINUTES ?? 20);
const WARMUP_MINUTES = Number(process.env.VOREL_SOAK_WARMUP_MINUTES ?? 2);
const DINERS = Number(process.env.VOREL_SOAK_DINERS ?? 20);
const ROUND_EVERY_MS = 20_000;
const ROUNDS_PER_PARTY = 3;
const SAMPLE_EVERY_MS = 60_000;
const TARGET_LATENCY_RATIO = 1.2;
const CONNECTIONS_SQL = "SELECT count(*) FROM pg_stat_activity WHERE backend_type = 'client backend' AND pid <> pg_backend_pid();";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, Math.max(0, ms)));
const median = (values) => percentile([...values].sort((a, b) => a - b), 50);

async function soakTables(merchantId) {
  await sql(`INSERT INTO tables (merchant_id, table_number, qr_code_token)
             SELECT '${merchantId}', 'S' || n, private.new_table_token() FROM generate_series(1, ${DINERS}) n;`);
  const rows = await sql(`SELECT id, qr_code_token FROM tables WHERE merchant_id = '${merchantId}' AND table_number LIKE 'S%'
                          ORDER BY length(table_number), table_number;`);
  return rows.split("\n").filter(Boolean).map((row) => {
    const [id, token] = row.split("|");
    return { id, token };
  });
}

/** A procedure called as the store's staff, who sign in again halfway through each access token's life; a refusal is an error. */
function staffOf(env, store) {
  let token = null;
  let renewAt = 0;
  const signIn = async () => {
    try {
      const fresh = await call(env, "/auth/v1/token?grant_type=password", { email: store.email, password: store.password });
      renewAt = Date.now() + (fresh.expires_in * 1000) / 2;
      return fresh.access_token;
    } catch (error) {
      renewAt = 0;
      throw error;
    }
  };
  return async (procedure, args) => {
    if (Date.now() >= renewAt) {
      renewAt = Infinity; // one sign-in at a time; calls meanwhile wait for it
      token = signIn();
    }
    const answer = await call(env, `/db/v1/rpc/${procedure}`, args, await token);
    if (answer?.success === false) throw new Error(`${procedure} refused: ${answer.message}`);
    return answer;
  };
}

/** A diner's procedure, as the diners' page calls it (no sign-in); a refusal is an error. */
async function dinerCall(env, procedure, args) {
  const answer = await call(env, `/db/v1/rpc/${procedure}`, args);
  if (!answer?.success) throw new Error(`${procedure} refused: ${answer?.message ?? JSON.stringify(answer)}`);
  return answer;
}

/**
 * One party at a table: the page opens on the table and its live socket, sends a round every 20 s
 * (reading its order again after each, as the page does) with staff confirming it, and leaves once
 * staff have completed the order, taken cash and reset the table.
 */
async function party(ctx, table, startedAt) {
  const { env, staff, itemId, draws, until } = ctx;
  const seated = await dinerCall(env, "diner_get_table", { p_token: table.token });
  let session = seated.session_id ?? null;
  const listen = (ticket) => openLiveSocket(env.VOREL_GATEWAY_URL, { type: "diner", ticket }, () => {});
  let socket = seated.live_ticket ? await listen(seated.live_ticket) : null;
  let orderId = null;
  try {
    for (let round = 0; round < ROUNDS_PER_PARTY && Date.now() < until; round++) {
      await sleep(startedAt + round * ROUND_EVERY_MS - Date.now());
      const sentAt = Date.now();
      const answer = await dinerCall(env, "diner_submit_round", {
        p_token: table.token, p_items: [{ item_id: itemId, quantity: 1 }], p_session_id: session,
      });
      orderId = answer.order_id;
      draws.sent(orderId, sentAt);
      ctx.sent++;
      if (answer.session_id !== session) {
        session = answer.session_id;
        socket?.close();
        socket = await listen(answer.live_ticket);
      }
      await dinerCall(env, "diner_get_order", { p_token: table.token, p_session_id: session });
      await staff("update_order_status_safe", { p_order_id: orderId, p_status: "CONFIRMED" });
    }
    if (Date.now() < until) await sleep(startedAt + (ROUNDS_PER_PARTY - 0.5) * ROUND_EVERY_MS - Date.now());
    if (orderId) {
      await staff("update_order_status_safe", { p_order_id: orderId, p_status: "COMPLETED" });
      await staff("process_order_payment", { p_order_id: orderId, p_method: "CASH" });
    }
    await staff("reset_table_full", { p_table_id: table.id });
  } finally {
    socket?.close();
  }
}

/** A diner's table until the run ends, one party a minute, starting `offsetMs` into the run. */
async function seatParties(ctx, table, offsetMs) {
  await sleep(offsetMs);
  while (Date.now() < ctx.until) {
    const startedAt = Date.now();
    try {
      await party(ctx, table, startedAt);
    } catch (error) {
      if (ctx.failures++ < 5) console.error(`bench-soak: table ${table.token}: ${error.message}`);
    }
    await sleep(startedAt + ROUNDS_PER_PARTY * ROUND_EVERY_MS - Date.now());
  }
}

/** Runs in the page: notes each time an order row is drawn with a total it did not show before. */
function watchRows() {
  const soak = { draws: [], shown: new Map() };
  window.__soak = soak;
  new MutationObserver(() => {
    const now = performance.timeOrigin + performance.now();
    const shown = new Map();
    for (const row of document.querySelectorAll("[data-testid=orders-list] [data-order-id]")) {
      const id = row.getAttribute("data-order-id");
      const total = row.lastElementChild?.textContent ?? "";
      shown.set(id, total);
      if (soak.shown.get(id) !== total) soak.draws.push([id, total, now]);
    }
    soak.shown = shown;
  }).observe(document, { subtree: true, childList: true, characterData: true });
}

/** The page's draws since the last call; a console that reloaded gets its watcher again. */
async function takeDraws(session) {
  const draws = await session.execute("const s = window.__soak; if (!s) return null; const d = s.draws; s.draws = []; return d;");
  if (draws !== null) return draws;
  await session.execute(`(${watchRows})()`);
  return [];
}

async function sample(ctx, minute) {
  const processes = pssByProcess(descendants(ctx.shellPid));
  const byName = {};
  const anonByName = {};
  for (const part of processes) {
    byName[part.name] = (byName[part.name] ?? 0) + part.pss / 1024;
    anonByName[part.name] = (anonByName[part.name] ?? 0) + part.anon / 1024;
  }
  const delays = ctx.draws.seen(await takeDraws(ctx.session));
  return {
    minute,
    hours: (minute - WARMUP_MINUTES) / 60,
    pss: processes.reduce((sum, part) => sum + part.pss, 0) / 1024,
    anon: processes.reduce((sum, part) => sum + part.anon, 0) / 1024,
    byName,
    anonByName,
    elements: await ctx.session.execute("return document.getElementsByTagName('*').length"),
    backendRss: rssKiB(ctx.backendPid) / 1024,
    backendFds: openDescriptors(ctx.backendPid),
    connections: Number(await sql(CONNECTIONS_SQL)),
    delays,
  };
}

function printSample(s) {
  const parts = Object.entries(s.byName).map(([name, mib]) => `${name} ${mib.toFixed(1)} (anonymous ${s.anonByName[name].toFixed(1)})`).join(", ");
  const drawn = s.delays.length ? `${median(s.delays).toFixed(0)} ms (n=${s.delays.length})` : "-";
  const when = s.minute < WARMUP_MINUTES ? "(warm-up)" : `${s.minute - WARMUP_MINUTES} min`.padStart(9);
  console.log(`  ${when}  PSS ${s.pss.toFixed(1)} MiB (${parts}; anonymous ${s.anon.toFixed(1)})  page elements ${s.elements}  backend RSS ${s.backendRss.toFixed(1)} MiB, ${s.backendFds} fds  PostgreSQL ${s.connections} connections  round → drawn p50 ${drawn}`);
}

function report(all, ctx) {
  const samples = all.filter((s) => s.minute >= WARMUP_MINUTES);
  const names = Object.keys(samples[0].byName).filter((name) => samples.every((s) => name in s.byName));
  const series = [
    ["shell and web processes PSS", "MiB", (s) => s.pss],
    ...names.map((name) => [`  ${name} PSS`, "MiB", (s) => s.byName[name]]),
    ["  anonymous PSS of them all", "MiB", (s) => s.anon],
    ...names.map((name) => [`    ${name} anonymous`, "MiB", (s) => s.anonByName[name]]),
    ["the console page's elements", "", (s) => s.elements],
    ["backend RSS", "MiB", (s) => s.backendRss],
    ["backend open descriptors", "", (s) => s.backendFds],
    ["PostgreSQL client connections", "", (s) => s.connections],
  ];
  console.log(`\nslopes (least squares over ${samples.length} samples, ± one standard error); a figure GROWS when its slope would add its mean again`);
  console.log(`within ${DAY_HOURS} hours (double it over a day) and is at least twice its standard error`);
  const growing = [];
  const unread = [];
  for (const [label, unit, value] of series) {
    // A process that ended or restarted mid-run (read as NaN) leaves its figure unjudged, not flat.
    const missing = samples.filter((s) => !Number.isFinite(value(s))).length;
    if (missing) {
      unread.push(label.trim());
      console.log(`  ${label.padEnd(32)} not read in ${missing} of ${samples.length} samples: its process ended or was restarted`);
      continue;
    }
    const fit = fitLine(samples.map((s) => [s.hours, value(s)]));
    const verdict = grows(fit) ? "GROWS" : "flat";
    if (verdict === "GROWS") growing.push(label.trim());
    console.log(`  ${label.padEnd(32)} first ${value(samples[0]).toFixed(1)} last ${value(samples.at(-1)).toFixed(1)} ${unit}  slope ${fit.slope >= 0 ? "+" : ""}${fit.slope.toFixed(2)} ± ${fit.stderr.toFixed(2)} ${unit}/h  ${verdict}`);
  }
  const latency = samples.filter((s) => s.delays.length).map((s) => [s.hours, median(s.delays)]);
  const window = Math.max(1, Math.round(MINUTES / 10));
  const measured = samples.filter((s) => s.minute > WARMUP_MINUTES);
  const startP50 = median(measured.slice(0, window).flatMap((s) => s.delays));
  const endP50 = median(measured.slice(-window).flatMap((s) => s.delays));
  const ratio = endP50 / startP50;
  if (latency.length) console.log(`  ${"round → drawn p50".padEnd(32)} slope ${fitLine(latency).slope.toFixed(1)} ms/h (for reading)`);
  const unseen = ctx.draws.waiting + ctx.draws.givenUp;
  console.log(`\nrounds: ${ctx.sent} sent, ${ctx.sent - unseen} seen drawn, ${ctx.failures} parties failed`);
  if (unseen) console.log(`  ${unseen} rounds not seen drawn: with more open orders than the list's first page shows, an older order's round changes no row drawn`);
  console.log(`round → drawn p50: first ${window} min ${startP50.toFixed(0)} ms, last ${window} min ${endP50.toFixed(0)} ms, ${ratio.toFixed(2)}x`);
  const faults = [...growing.map((label) => `${label} grows`), ...unread.map((label) => `${label} not read`)];
  console.log(`target no figure grows: ${faults.length ? `NOT met (${faults.join(", ")})` : "met"}`);
  console.log(`target round → drawn at the end <= ${TARGET_LATENCY_RATIO}x the start: ${ratio <= TARGET_LATENCY_RATIO ? "met" : "NOT met"}`);
}

async function main() {
  const env = stackEnv();
  const backendPid = Number(readFileSync(join(repoRoot, ".local/backend.pid"), "utf8"));
  const store = await createStore(env, "bench-soak");
  const tables = await soakTables(store.merchantId);
  const itemId = findPlainItem(await call(env, "/db/v1/rpc/diner_get_table", { p_token: tables[0].token }));
  const { shell, harness, session, trace } = await openShellSignedIn(env, store);
  try {
    const shellPid = Number(harness.readTrace(trace)[0].event.split(" ")[1]);
    await shell.goTo(session, "/orders");
    await shell.find(session, { testId: "orders-page" });
    await shell.waitForLive(session);
    await session.execute(`(${watchRows})()`);
    const startedAt = Date.now();
    const ctx = { env, staff: staffOf(env, store), itemId, draws: new RoundDraws(), until: startedAt + (WARMUP_MINUTES + MINUTES) * 60_000, sent: 0, failures: 0, session, shellPid, backendPid };
    console.log(`bench-soak: ${MINUTES} min after ${WARMUP_MINUTES} min of warm-up, ${DINERS} diners each sending a round every ${ROUND_EVERY_MS / 1000} s (${ROUNDS_PER_PARTY} a party, then the table is settled and reset), console on its orders list in the desktop shell`);
    const diners = Promise.all(tables.map((table, n) => seatParties(ctx, table, (n * ROUND_EVERY_MS) / tables.length)));
    const samples = [];
    for (let minute = 0; minute <= WARMUP_MINUTES + MINUTES; minute++) {
      await sleep(startedAt + minute * SAMPLE_EVERY_MS - Date.now());
      samples.push(await sample(ctx, minute));
      printSample(samples.at(-1));
    }
    await diners;
    await sleep(3_000);
    ctx.draws.seen(await takeDraws(session));
    report(samples, ctx);
    await session.delete();
  } finally {
    await harness.stop();
  }
}

main().catch((error) => {
  console.error(`bench-soak: ${error.stack ?? error.message}`);
  process.exit(1);
});
