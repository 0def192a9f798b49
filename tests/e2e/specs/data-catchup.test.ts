// A database restart with a console open: an order committed after the database is back but before
// the console's live connection is admitted again reaches the console, with its alert, through the
// catch-up that follows the admission (no event is ever sent for it).
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { launchBrowser, type Browser } from "../lib/browser";
import { artifacts, openConsole, screenshot, signIn } from "../lib/console";
import { database, readStack } from "../lib/stack";
import { call, createStore, findPlainItem, sql, stackEnv, submitDinerRound } from "../../../tools/bench-sync/harness.mjs";

let browser: Browser;
let page: Page;
const logs: string[] = [];
const timeline: string[] = [];
const admissions = () => logs.filter((line) => line.startsWith("[GatewayWS] authenticated")).length;
const played = () => page.evaluate(() => (window as unknown as { playedSounds: string[] }).playedSounds);

beforeAll(async () => {
  browser = await launchBrowser();
});
afterAll(async () => {
  database("up");
  await browser?.close();
});
// The page's log, timed, and its picture: the reconnection and catch-up retries say what they waited for.
beforeEach(({ onTestFailed }) => {
  onTestFailed(async () => {
    const dir = join(artifacts, "failures");
    mkdirSync(dir, { recursive: true });
    writeFileSync(join(dir, "data-catchup-console.log"), `${timeline.join("\n")}\n`);
    await page?.screenshot({ path: join(dir, "data-catchup.png") }).catch(() => undefined);
  });
});

/** Retries a call the backend may refuse while its database connections recover. */
async function once<T>(work: () => Promise<T>, timeoutMs = 30_000): Promise<T> {
  const end = Date.now() + timeoutMs;
  for (;;) {
    try {
      return await work();
    } catch (error) {
      if (Date.now() > end) throw error;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
}

it("shows an order committed while the live connection was being re-admitted, with its alert", async () => {
  const env = stackEnv();
  const store = await createStore(env, "e2e-catchup");
  const [tableToken] = (await sql(`SELECT qr_code_token FROM tables WHERE merchant_id = '${store.merchantId}' AND is_active ORDER BY table_number LIMIT 1;`)).split("\n");
  const itemId = findPlainItem(await call(env, "/db/v1/rpc/diner_get_table", { p_token: tableToken }));

  const context = await browser.newContext();
  await context.addInitScript(() => {
    const w = window as unknown as { playedSounds: string[] };
    w.playedSounds = [];
    HTMLMediaElement.prototype.play = function play(this: HTMLMediaElement) {
      w.playedSounds.push(this.currentSrc || this.src);
      return Promise.resolve();
    };
  });
  ({ page } = await openConsole(context, readStack()));
  page.on("console", (message) => {
    logs.push(message.text());
    timeline.push(`${new Date().toISOString()} ${message.text()}`);
  });
  await signIn(page, store.email, store.password);
  await page.getByTestId("home-page").waitFor({ timeout: 30_000 });
  await expect.poll(admissions, { timeout: 15_000 }).toBe(1);

  database("down");
  // Refused while the gateway cannot listen: the console is now waiting to be admitted again.
  await expect.poll(() => logs.some((line) => line.startsWith("[GatewayWS] closed (code=1013)")), { timeout: 30_000 }).toBe(true);
  database("up");
  const orderId = await once(() => submitDinerRound(env, tableToken, itemId, 1));
  // Committed before the console was admitted again: no live event can have carried it.
  expect(admissions()).toBe(1);

  await page.getByRole("alert").filter({ hasText: "New order received!" }).waitFor({ timeout: 60_000 });
  expect(admissions()).toBe(2);
  // The gateway lost its LISTEN connection, and says so on the re-admission.
  expect(logs.filter((line) => line.startsWith("[GatewayWS] authenticated")).at(-1)).toContain("(events missed)");
  expect((await played()).some((src) => src.includes("new_order"))).toBe(true);
  // The catch-up tells the dashboard to reload, as a live event would.
  await page.getByTestId("home-page").locator(`[data-order-id="${orderId}"]`).getByText("PENDING").waitFor();
  await screenshot(page, "data-catchup-after-database-restart");
  await page.goto(page.url().replace(/#.*$/, "#/orders"));
  await page.locator(`[data-testid=orders-list] [data-order-id="${orderId}"]`).waitFor();
  await context.close();
}, 150_000);
