// Front-end figures: gzipped size of what the console page loads first, and, in Chromium against the
// local stack, the time from navigation to the first render of the sign-in page and of the signed-in
// layout (median of 10 warm loads each).
import { readFileSync, existsSync } from "node:fs";
import { gzipSync } from "node:zlib";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const repo = fileURLToPath(new URL("../../", import.meta.url));
const web = `${repo}build/web/`;
const RUNS = 10;
const TARGET_JS_KB = 200;
const TARGET_LAYOUT_MS = 500;

function initialAssets() {
  const html = readFileSync(`${web}index.html`, "utf8");
  const refs = [...html.matchAll(/<(?:script|link)\b[^>]*\b(?:src|href)="\.?\/?([^"]+\.(?:js|css))"/g)].map((m) => m[1]);
  const gz = (file) => gzipSync(readFileSync(`${web}${file}`), { level: 9 }).length;
  const sum = (ext) => refs.filter((f) => f.endsWith(ext)).reduce((total, f) => total + gz(f), 0);
  return { js: sum(".js"), css: sum(".css"), files: refs };
}

function stackEnv() {
  const file = `${repo}.local/stack.env`;
  if (!existsSync(file)) throw new Error("the local stack is not running (scripts/stack up)");
  const env = Object.fromEntries(
    readFileSync(file, "utf8").split("\n").map((l) => l.replace(/^export\s+/, "").match(/^([A-Z0-9_]+)=(.*)$/)).filter(Boolean).map((m) => [m[1], m[2].replace(/^(['"])(.*)\1$/, "$2")]),
  );
  return env.VOREL_BACKEND_URL.replace(/\/+$/, "");
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// Records, in the page, when the first element matching the selector appears after navigation start.
const recorder = (selector) => `
  new MutationObserver((_, observer) => {
    if (document.querySelector(${JSON.stringify(selector)})) {
      window.__renderedAt = performance.now();
      observer.disconnect();
    }
  }).observe(document, { childList: true, subtree: true });`;

async function timeRenders(page, selector) {
  const times = [];
  for (let i = 0; i <= RUNS; i++) {
    await page.reload();
    await page.waitForFunction(() => typeof window.__renderedAt === "number");
    const at = await page.evaluate(() => window.__renderedAt);
    if (i > 0) times.push(at); // the first load only warms the cache
  }
  return times;
}

async function main() {
  const sizes = initialAssets();
  console.log(`initial JavaScript: ${(sizes.js / 1024).toFixed(1)} KB gzipped (target < ${TARGET_JS_KB} KB)`);
  console.log(`initial CSS:        ${(sizes.css / 1024).toFixed(1)} KB gzipped`);
  console.log(`initial files:      ${sizes.files.join(", ")}`);

  const base = stackEnv();
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update"] });
  try {
    const signedOut = await browser.newContext({ viewport: { width: 1200, height: 800 } });
    await signedOut.addInitScript(recorder("#root form"));
    const loginPage = await signedOut.newPage();
    await loginPage.goto(`${base}/#/login`);
    const login = await timeRenders(loginPage, "#root form");
    console.log(`sign-in page first render:     median ${median(login).toFixed(0)} ms (min ${Math.min(...login).toFixed(0)}, max ${Math.max(...login).toFixed(0)}, n=${login.length})`);

    const signedIn = await browser.newContext({ viewport: { width: 1200, height: 800 } });
    const page = await signedIn.newPage();
    await page.goto(`${base}/#/register`);
    await page.fill("#restaurant-name", "Bench Bistro");
    await page.fill("#email", `bench-${Date.now().toString(36)}@example.test`);
    await page.fill("#password", "Bench-Password-1");
    await page.click("button[type=submit]");
    await page.waitForURL(/#\/initialize$/);
    await page.locator("[data-template-id]").first().waitFor();
    await page.getByRole("button", { name: "Start My Restaurant" }).click();
    await page.getByTestId("merchant-layout").waitFor({ timeout: 30_000 });
    await signedIn.addInitScript(recorder('[data-testid="merchant-layout"]'));
    const layout = await timeRenders(page, '[data-testid="merchant-layout"]');
    console.log(`signed-in layout first render: median ${median(layout).toFixed(0)} ms (min ${Math.min(...layout).toFixed(0)}, max ${Math.max(...layout).toFixed(0)}, n=${layout.length}; target < ${TARGET_LAYOUT_MS} ms)`);
  } finally {
    await browser.close();
  }
}

main().catch((error) => {
  console.error(`bench-frontend: ${error.message}`);
  process.exit(1);
});
