// Builds the data-layer harness page, serves it on a loopback port and opens it in Chromium.
// Used by the sync benchmark and by the end-to-end suite.
import { spawn } from "node:child_process";
import { createReadStream, existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { extname, join, normalize } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { build, runnerImport } from "vite";

export const repoRoot = fileURLToPath(new URL("../../", import.meta.url));
const outDir = join(repoRoot, "build/bench-sync");
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".mp3": "audio/mpeg" };

/** The local stack's settings (.local/stack.env, or the file VOREL_STACK_ENV names); a missing stack is an error. */
export function stackEnv() {
  const file = process.env.VOREL_STACK_ENV ?? join(repoRoot, ".local/stack.env");
  if (!existsSync(file)) throw new Error(`${file} is missing: run scripts/stack up first`);
  const env = {};
  for (const line of readFileSync(file, "utf8").split("\n")) {
    const m = line.match(/^\s*(?:export\s+)?([A-Z0-9_]+)=(.*)$/);
    if (m) env[m[1]] = m[2].replace(/^(['"])(.*)\1$/, "$2");
  }
  return env;
}

/** Runs SQL as the cluster's superuser in the stack's database. */
export function sql(text) {
  return new Promise((resolve, reject) => {
    const child = spawn(join(repoRoot, "scripts/pg"), ["psql", "-d", "vorel", "-At", "-q", "-f", "-"], { cwd: repoRoot });
    let out = "";
    let err = "";
    child.stdout.on("data", (d) => (out += d));
    child.stderr.on("data", (d) => (err += d));
    child.on("close", (code) => (code === 0 ? resolve(out.trim()) : reject(new Error(`psql: ${err}`))));
    child.stdin.end(text);
  });
}

export async function call(env, path, body, token) {
  const response = await fetch(`${env.VOREL_BACKEND_URL}${path}`, {
    method: "POST",
    headers: { apikey: env.VOREL_ANON_KEY, "Content-Type": "application/json", ...(token ? { Authorization: `Bearer ${token}` } : {}) },
    body: JSON.stringify(body),
  });
  const json = await response.json();
  if (!response.ok) throw new Error(`${path}: ${JSON.stringify(json)}`);
  return json;
}

/** A new account with a store made from the fast-food template; answers its sign-in details. */
/** The id of a menu item that needs no modifier choice, from the diner's view of a table. */
export function findPlainItem(menu) {
  const found = [];
  const walk = (v) => {
    if (Array.isArray(v)) v.forEach(walk);
    else if (v && typeof v === "object") {
      if (typeof v.id === "string" && "price" in v && Array.isArray(v.modifier_groups) && v.modifier_groups.length === 0) found.push(v.id);
      Object.values(v).forEach(walk);
    }
  };
  walk(menu);
  if (!found[0]) throw new Error("no item without modifiers on the menu");
  return found[0];
}

/** A diner's round of one item at a table, as the diner app sends it; answers the order's id. */
export async function submitDinerRound(env, tableToken, itemId, quantity = 1) {
  const round = await call(env, "/db/v1/rpc/diner_submit_round", { p_token: tableToken, p_items: [{ item_id: itemId, quantity }] });
  if (!round?.success) throw new Error(`the diner's round was refused: ${round?.message ?? JSON.stringify(round)}`);
  return round.order_id ?? round.id;
}

export async function createStore(env, label) {
  const email = `${label}-${Date.now()}-${Math.random().toString(36).slice(2, 7)}@example.test`;
  const password = `${label}-${Math.random().toString(36).slice(2)}-Aa1!`;
  await call(env, "/auth/v1/signup", { email, password, data: { restaurant_name: `${label} bistro`, region: "na" } });
  await sql(`UPDATE auth.users SET email_confirmed_at = coalesce(email_confirmed_at, now()) WHERE email = '${email}';`);
  const session = await call(env, "/auth/v1/token?grant_type=password", { email, password });
  const store = await call(env, "/db/v1/rpc/apply_merchant_template", { p_template_id: "e1b10000-0000-4000-a000-000000000001" }, session.access_token);
  if (!store.success) throw new Error(`store: ${JSON.stringify(store)}`);
  const fresh = await call(env, "/auth/v1/token?grant_type=password", { email, password });
  return { email, password, merchantId: store.merchant_id, token: fresh.access_token };
}

function serve(dir) {
  const server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname));
    let file = join(dir, path);
    if (!file.startsWith(dir) || !existsSync(file) || path.endsWith("/")) file = join(dir, "index.html");
    res.setHeader("Content-Type", TYPES[extname(file)] ?? "application/octet-stream");
    createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

/** The harness page in a fresh Chromium profile; `close` removes everything again. */
export async function openHarness() {
  await build({ root: join(repoRoot, "tools/bench-sync/page"), logLevel: "warn", build: { outDir, emptyOutDir: true } });
  const server = await serve(outDir);
  const profile = mkdtempSync(join(tmpdir(), "vorel-data-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync", "--autoplay-policy=no-user-gesture-required"],
  });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e));
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => !!window.bench);
  return {
    page,
    errors,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
      await new Promise((resolve) => server.close(resolve));
    },
  };
}

/**
 * The desktop shell (VOREL_SHELL_BINARY picks the build) with the console signed in as `store`: the
 * shell test helpers, the harness (stop it when done), the WebDriver session and the shell's start-up
 * trace, whose first line names its process.
 */
export async function openShellSignedIn(env, store) {
  const lib = fileURLToPath(new URL("../../tests/e2e/lib/shellConsole.ts", import.meta.url));
  const { module: shell } = await runnerImport(lib);
  const harness = new shell.DesktopHarness();
  try {
    await harness.start();
    const stack = { backendUrl: env.VOREL_BACKEND_URL, anonKey: env.VOREL_ANON_KEY, databaseName: "vorel" };
    const { session, trace } = await shell.openConsoleInShell(harness, stack);
    await shell.signIn(session, store.email, store.password);
    await shell.find(session, { testId: "merchant-layout" }, 30_000);
    return { shell, harness, session, trace };
  } catch (error) {
    await harness.stop();
    throw error;
  }
}

/** The p-th percentile of ascending values (NaN for none). */
export function percentile(sorted, p) {
  if (sorted.length === 0) return NaN;
  return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
}

/**
 * A WebDriver async script body: runs the code `action`, then answers the milliseconds until the first
 * frame painted after the function text `ready` holds.
 */
export const TIME_TO_PAINT = `
  const [action, ready] = args;
  const holds = new Function("return (" + ready + ")()");
  const start = performance.now();
  new Function(action)();
  while (!holds()) await new Promise((resolve) => requestAnimationFrame(resolve));
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  return performance.now() - start;`;
