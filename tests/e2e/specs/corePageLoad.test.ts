// The backend stops while the console is open in a browser, and a page whose code was never loaded is
// opened: the page's area shows the error with Retry inside the layout, the page appears by itself once
// the backend is back, and the live connection comes back with it (a diner's order still alerts).
import { afterAll, beforeAll, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { launchBrowser, type Browser } from "../lib/browser";
import { openConsole, screenshot, signIn } from "../lib/console";
import { backendUp, readStack, stopBackend, type Stack } from "../lib/stack";
import { call, createStore, findPlainItem, sql, stackEnv, submitDinerRound } from "../../../tools/bench-sync/harness.mjs";

let browser: Browser;
let stack: Stack;
let restart: (() => Promise<void>) | null = null;

beforeAll(async () => {
  stack = readStack();
  browser = await launchBrowser();
});
afterAll(async () => {
  // A failed test must not leave the stack without its backend.
  await restart?.();
  await browser?.close();
});

it("shows a page that could not be loaded as an error with Retry, then the page once the backend is back, with alerts still arriving", async () => {
  const env = stackEnv();
  const store = await createStore(env, "e2e-pageload");
  const [tableToken] = (await sql(`SELECT qr_code_token FROM tables WHERE merchant_id = '${store.merchantId}' AND is_active ORDER BY table_number LIMIT 1;`)).split("\n");
  const itemId = findPlainItem(await call(env, "/db/v1/rpc/diner_get_table", { p_token: tableToken }));

  const context = await browser.newContext();
  const { page, errors } = await openConsole(context, stack);
  const logs: string[] = [];
  page.on("console", (message) => logs.push(message.text()));
  const admissions = () => logs.filter((line) => line.startsWith("[GatewayWS] authenticated")).length;
  await signIn(page, store.email, store.password);
  await page.getByTestId("home-page").waitFor({ timeout: 30_000 });
  await expect.poll(admissions, { timeout: 15_000 }).toBe(1);

  restart = stopBackend();
  await expect.poll(() => backendUp(stack), { timeout: 10_000 }).toBe(false);
  await page.getByRole("link", { name: "Service Requests" }).click();
  const failed = page.getByTestId("merchant-layout").getByTestId("page-load-failed");
  await failed.getByRole("button", { name: "Retry" }).waitFor({ timeout: 15_000 });
  expect(await failed.textContent()).toContain("This page could not be loaded.");
  await screenshotBothThemes(page, "core-page-load-failed");

  // Another page still works while this one could not load.
  await page.getByRole("link", { name: "Home" }).click();
  await page.getByTestId("home-page").waitFor();
  await page.getByRole("link", { name: "Service Requests" }).click();
  await failed.waitFor();

  await restart();
  restart = null;
  await expect.poll(() => backendUp(stack), { timeout: 20_000 }).toBe(true);
  await page.getByTestId("services-page").waitFor({ timeout: 60_000 });
  await expect.poll(admissions, { timeout: 60_000 }).toBe(2);

  await submitDinerRound(env, tableToken, itemId, 1);
  await page.getByRole("alert").filter({ hasText: "New order received!" }).waitFor({ timeout: 15_000 });
  expect(errors).toEqual([]);
  await context.close();
}, 180_000);

async function screenshotBothThemes(page: Page, name: string) {
  const toggle = page.getByTestId("theme-toggle");
  for (const theme of ["light", "dark"]) {
    const dark = await page.evaluate(() => document.documentElement.classList.contains("dark"));
    if (dark !== (theme === "dark")) await toggle.click();
    await screenshot(page, `${name}-${theme}`);
  }
}
