// The console in a browser and the diners' page under their content policies: every page of the
// console and the diners' page load and work with nothing refused, and each page's answer forbids framing.
import { afterAll, beforeAll, expect, it } from "vitest";
import type { BrowserContext, Page } from "playwright-core";
import { launchBrowser, type Browser } from "../lib/browser";
import { openConsole, screenshot, signIn } from "../lib/console";
import { readStack, type Stack } from "../lib/stack";
import { createStore, sql, stackEnv } from "../../../tools/bench-sync/harness.mjs";

const ROUTES = ["home", "menu", "tables", "orders", "orders/kanban", "services", "settings", "printer-settings", "print-queue",
  "scan", "table-manage", "day-report", "kitchen", "category-manage", "item-manage", "modifier-manage", "profile", "square"];

let browser: Browser;
let stack: Stack;

beforeAll(async () => {
  stack = readStack();
  browser = await launchBrowser(["--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream"]);
});
afterAll(async () => {
  await browser?.close();
});

/** Collects what the browser refused under the policy, from the first script on. */
async function watchPolicy(context: BrowserContext): Promise<string[]> {
  const refused: string[] = [];
  await context.exposeFunction("__reportRefusal", (text: string) => refused.push(text));
  await context.addInitScript(() => {
    document.addEventListener("securitypolicyviolation", (e) =>
      (window as unknown as { __reportRefusal: (t: string) => void }).__reportRefusal(`${e.violatedDirective} ${e.blockedURI}`),
    );
  });
  return refused;
}

async function bothThemes(page: Page, name: string) {
  for (const scheme of ["light", "dark"] as const) {
    await page.emulateMedia({ colorScheme: scheme });
    await screenshot(page, `${name}-${scheme}`);
  }
  await page.emulateMedia({ colorScheme: "light" });
}

it("serves every console page under its policy with nothing refused", async () => {
  const store = await createStore(stackEnv(), "e2e-policy");
  const context = await browser.newContext();
  const refused = await watchPolicy(context);
  const { page, errors } = await openConsole(context, stack);
  await signIn(page, store.email, store.password);
  await page.getByTestId("merchant-layout").waitFor({ timeout: 30_000 });
  for (const route of ROUTES) {
    await page.goto(`${stack.backendUrl}/#/${route}`);
    await page.getByTestId("merchant-layout").waitFor();
    await page.waitForLoadState("networkidle");
    expect(refused, `on ${route}`).toEqual([]);
  }
  await page.goto(`${stack.backendUrl}/#/home`);
  await page.waitForLoadState("networkidle");
  await bothThemes(page, "policy-console-home");
  expect(errors).toEqual([]);
  // A script that is not the page's own is refused, so the pages above really ran under the policy.
  await page.addScriptTag({ content: "window.__injected = true;" }).catch(() => undefined);
  await expect.poll(() => refused.length).toBe(1);
  expect(refused[0]).toMatch(/^script-src/);
  expect(await page.evaluate(() => (window as unknown as { __injected?: boolean }).__injected)).toBeUndefined();
  const answer = await page.request.get(`${stack.backendUrl}/`);
  expect(answer.headers()["content-security-policy"]).toContain("frame-ancestors 'none'");
  expect(answer.headers()["x-content-type-options"]).toBe("nosniff");
  await context.close();
});

it("serves the diners' page under its policy with nothing refused", async () => {
  const store = await createStore(stackEnv(), "e2e-policy-diner");
  const [token] = (await sql(`SELECT qr_code_token FROM tables WHERE merchant_id = '${store.merchantId}' AND is_active ORDER BY table_number LIMIT 1;`)).split("\n");
  const context = await browser.newPhoneContext();
  const refused = await watchPolicy(context);
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  const answer = await page.goto(`${stack.backendUrl}/diner/t/${token!.trim()}`);
  await page.getByRole("heading", { level: 1 }).waitFor({ timeout: 30_000 });
  await page.waitForLoadState("networkidle");
  expect(answer?.headers()["content-security-policy"]).toContain("frame-ancestors 'none'");
  expect(refused).toEqual([]);
  expect(errors).toEqual([]);
  await bothThemes(page, "policy-diner-menu");
  await context.close();
});
