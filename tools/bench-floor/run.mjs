// Floor view figures in the desktop shell: a floor of 200 tables (VOREL_BENCH_TABLES), 50 of them with a diner's session open;
// the floor's first render (warm: code and data already local; until every cell in view shows its tile),
// and the time from a status change of an idle table in view
// committed on the server to the floor view drawing it (p99 against 250 ms, once the console has settled
// after its reload). Needs the local stack (`scripts/stack up`) and a built shell with the console
// embedded; VOREL_SHELL_BINARY picks the build.
import { call, createStore, findPlainItem, openShellSignedIn, percentile, sql, stackEnv, submitDinerRound, TIME_TO_PAINT } from "../bench-sync/harness.mjs";

// VOREL_BENCH_TABLES sets the floor's size, to see how its costs grow.
const TABLES = Number(process.env.VOREL_BENCH_TABLES ?? 200);
const ACTIVE = Math.min(50, Math.floor(TABLES / 4));
const FIRST_RENDERS = 8;
const CHANGES = 60;
// Changes right after the reload, while the console's boot work still runs; reported on their own line.
const WARMUP = 15;
const TARGET_RENDER_MS = 300;
const TARGET_CHANGE_P99_MS = 250;

/** The template's tables retired, 200 bench tables laid out, and a diner's round on the first 50. */
async function fillFloor(env, merchantId) {
  await sql(`UPDATE tables SET is_active = false WHERE merchant_id = '${merchantId}';
             INSERT INTO tables (merchant_id, table_number, capacity, qr_code_token)
               SELECT '${merchantId}', 'F' || n, 2 + n % 6, 'BF' || substr(md5(random()::text), 1, 12)
               FROM generate_series(1, ${TABLES}) n;`);
  const tokens = (await sql(`SELECT qr_code_token FROM tables WHERE merchant_id = '${merchantId}' AND table_number LIKE 'F%'
                             ORDER BY length(table_number), table_number LIMIT ${ACTIVE};`)).split("\n").filter(Boolean);
  const item = findPlainItem(await call(env, "/db/v1/rpc/diner_get_table", { p_token: tokens[0] }));
  for (const token of tokens) await submitDinerRound(env, token, item);
}

// In the page: the wall-clock moment of the first painted frame showing the tile in the given status.
const DRAWN_AT = `
  const [selector] = args;
  while (!document.querySelector(selector)) await new Promise((resolve) => requestAnimationFrame(resolve));
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  return performance.timeOrigin + performance.now();`;

// The floor of all the tables is laid out and every cell of it in view shows its tile: the floor draws
// only the rows in and near its view, so the tiles far below are not there to count.
const FLOOR_IN_VIEW = `() => {
  const floor = document.querySelector('[data-floor][data-floor-tables="TABLES"]');
  if (!floor) return false;
  const view = floor.parentElement.getBoundingClientRect();
  const shown = [...floor.querySelectorAll("[data-table-tile]")].filter((tile) => {
    const box = tile.getBoundingClientRect();
    return box.bottom > view.top && box.top < view.bottom;
  });
  const columns = new Set(shown.map((tile) => tile.offsetLeft)).size;
  return shown.length > 0 && shown.length >= Math.min(TABLES, columns * Math.floor(view.height / 220));
}`;

/** Scrolls the floor until the tile of `number` tops its view; answers the idle tables then wholly in view. */
const SCROLL_TO = `
  const [number] = args;
  const view = document.querySelector("[data-floor]").parentElement;
  const tile = () => document.querySelector('[data-table-tile="' + number + '"]');
  while (!tile()) {
    view.scrollTop += view.clientHeight;
    await new Promise((resolve) => requestAnimationFrame(resolve));
  }
  tile().scrollIntoView({ block: "start" });
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const box = view.getBoundingClientRect();
  return [...document.querySelectorAll('[data-table-tile][data-status="AVAILABLE"]')]
    .filter((t) => { const r = t.getBoundingClientRect(); return r.top >= box.top && r.bottom <= box.bottom; })
    .map((t) => t.dataset.tableTile);`;

/** Flips an idle table between AVAILABLE and RESERVED; answers the server's clock at the change. */
async function flip(merchantId, number, status) {
  const at = await sql(`UPDATE tables SET status = '${status}' WHERE merchant_id = '${merchantId}' AND table_number = '${number}'
                        RETURNING (extract(epoch FROM clock_timestamp()) * 1000)::bigint;`);
  return Number(at);
}

async function main() {
  const env = stackEnv();
  const store = await createStore(env, "bench-floor");
  await fillFloor(env, store.merchantId);
  const { shell, harness, session } = await openShellSignedIn(env, store);
  try {
    const allDrawn = FLOOR_IN_VIEW.replaceAll("TABLES", String(TABLES));
    await shell.goTo(session, "/tables");
    await shell.waitFor("the whole floor", () => session.execute(`return (${allDrawn})() || undefined`), 60_000);

    const firstRender = [];
    for (let i = 0; i < FIRST_RENDERS; i++) {
      await shell.reload(session);
      await shell.find(session, { testId: "merchant-layout" }, 30_000);
      await shell.goTo(session, "/home");
      await shell.find(session, { testId: "home-page" }, 30_000);
      firstRender.push(await session.executeAsync(TIME_TO_PAINT, "location.hash = '#/tables'", allDrawn));
    }

    await session.executeAsync(`while (document.documentElement.dataset.gateway !== "connected") await new Promise((r) => setTimeout(r, 50));`);
    // The idle tables in view after the open ones, each flipped in turn.
    const idle = await session.executeAsync(SCROLL_TO, `F${ACTIVE + 1}`);
    if (idle.length === 0) throw new Error("no idle table in view to flip");
    const changes = [];
    for (let i = 0; i < WARMUP + CHANGES; i++) {
      const number = idle[i % idle.length];
      const status = Math.floor(i / idle.length) % 2 === 0 ? "RESERVED" : "AVAILABLE";
      const drawn = session.executeAsync(DRAWN_AT, `[data-table-tile="${number}"][data-status="${status}"]`);
      const committed = await flip(store.merchantId, number, status);
      changes.push((await drawn) - committed);
    }

    const line = (name, values, target) => {
      const sorted = values.slice().sort((a, b) => a - b);
      console.log(`${name.padEnd(24)} n=${sorted.length}  p50=${percentile(sorted, 50).toFixed(1)} ms  p99=${percentile(sorted, 99).toFixed(1)} ms  max=${sorted.at(-1).toFixed(1)} ms  target ${target}`);
    };
    console.log(`bench-floor: ${TABLES} tables, ${ACTIVE} with an open session, floor view in the desktop shell`);
    line("first render (warm)", firstRender, `< ${TARGET_RENDER_MS} ms`);
    const steady = changes.slice(WARMUP);
    line("commit → tile redrawn", steady, `p99 < ${TARGET_CHANGE_P99_MS} ms`);
    line("  the same just after boot", changes.slice(0, WARMUP), "none (for reading)");
    const renderMet = percentile(firstRender.slice().sort((a, b) => a - b), 50) < TARGET_RENDER_MS;
    const changeMet = percentile(steady.slice().sort((a, b) => a - b), 99) < TARGET_CHANGE_P99_MS;
    console.log(`first render: ${renderMet ? "met" : "NOT met"}; status change: ${changeMet ? "met" : "NOT met"}`);
    await session.delete();
  } finally {
    await harness.stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
