#!/usr/bin/env node
// Lighthouse scores of the diners' page (mobile) and the console's sign-in and home (desktop) against
// the local stack, in Debian's Chromium. Lighthouse is a large tool used only here, so it is installed
// into build/audit on first use instead of joining every install.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { createStore, sql, stackEnv } from "../bench-sync/harness.mjs";

const repo = fileURLToPath(new URL("../../", import.meta.url));
const home = `${repo}build/audit/`;
const LIGHTHOUSE = "lighthouse@12.8.2";
const CATEGORIES = ["performance", "accessibility", "best-practices", "seo"];
const TARGETS = { accessibility: 100, "best-practices": 100 };
const DINER_SEO_TARGET = 95;
const FLAGS = "--headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update --disable-sync --disable-quic"
  + (process.getuid?.() === 0 ? " --no-sandbox" : "");

function lighthouse() {
  const bin = `${home}node_modules/.bin/lighthouse`;
  if (!existsSync(bin)) {
    mkdirSync(home, { recursive: true });
    execFileSync("npm", ["install", "--prefix", home, "--no-save", "--no-audit", "--no-fund", LIGHTHOUSE], { stdio: "inherit" });
  }
  return bin;
}

/** The page's four scores; `extra` carries Lighthouse's own options (desktop preset, stored session). */
function scores(bin, name, url, extra = [], flags = FLAGS) {
  const out = `${home}${name}.json`;
  execFileSync(bin, [url, "--chrome-path=/usr/bin/chromium", `--chrome-flags=${flags}`, `--only-categories=${CATEGORIES.join(",")}`,
    "--output=json", `--output-path=${out}`, "--quiet", ...extra], { stdio: "inherit" });
  const report = JSON.parse(readFileSync(out, "utf8"));
  const weighed = new Set(CATEGORIES.flatMap((c) => report.categories[c].auditRefs.filter((ref) => ref.weight > 0).map((ref) => ref.id)));
  const failing = [...weighed].filter((id) => report.audits[id].scoreDisplayMode === "binary" && report.audits[id].score < 1);
  return { name, ...Object.fromEntries(CATEGORIES.map((c) => [c, Math.round(report.categories[c].score * 100)])), failing };
}

/** A Chromium profile signed in to the store through the sign-in form, so the home page audits signed in. */
async function signedInProfile(env, store) {
  const profile = `${home}profile`;
  execFileSync("rm", ["-rf", profile]);
  const context = await chromium.launchPersistentContext(profile, { executablePath: "/usr/bin/chromium", args: FLAGS.split(" ").filter((f) => f !== "--headless") });
  const page = await context.newPage();
  await page.goto(`${env.VOREL_BACKEND_URL}/#/login`);
  await page.locator("#email").fill(store.email);
  await page.locator("#password").fill(store.password);
  await page.getByRole("button", { name: "Sign in", exact: true }).click();
  await page.getByTestId("merchant-layout").waitFor({ timeout: 30_000 });
  await context.close();
  return profile;
}

async function main() {
  const env = stackEnv();
  const bin = lighthouse();
  const store = await createStore(env, "audit");
  await sql(`INSERT INTO tables (merchant_id, table_number, qr_code_token) VALUES ('${store.merchantId}', '1', private.new_table_token());`);
  const [token] = (await sql(`SELECT qr_code_token FROM tables WHERE merchant_id = '${store.merchantId}' LIMIT 1;`)).split("\n");
  const rows = [
    scores(bin, "diner", `${env.VOREL_BACKEND_URL}/diner/t/${token}`),
    scores(bin, "console-sign-in", `${env.VOREL_BACKEND_URL}/#/login`, ["--preset=desktop"]),
  ];
  const profile = await signedInProfile(env, store);
  rows.push(scores(bin, "console-home", `${env.VOREL_BACKEND_URL}/#/home`, ["--preset=desktop", "--disable-storage-reset"], `${FLAGS} --user-data-dir=${profile}`));
  console.log("\npage               perf  a11y  best  seo   failing audits");
  for (const r of rows) {
    console.log(`${r.name.padEnd(18)} ${String(r.performance).padStart(4)}  ${String(r.accessibility).padStart(4)}  ${String(r["best-practices"]).padStart(4)}  ${String(r.seo).padStart(4)}  ${r.failing.join(", ") || "—"}`);
  }
  const missed = rows.flatMap((r) => [
    ...Object.entries(TARGETS).filter(([c, target]) => r[c] < target).map(([c, target]) => `${r.name} ${c} ${r[c]} < ${target}`),
    ...(r.name === "diner" && r.seo < DINER_SEO_TARGET ? [`diner seo ${r.seo} < ${DINER_SEO_TARGET}`] : []),
  ]);
  console.log(missed.length ? `targets missed: ${missed.join("; ")}` : "every target met");
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
