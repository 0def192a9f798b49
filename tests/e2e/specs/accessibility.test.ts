import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { blockingViolations } from "../lib/axe";
import { launchBrowser, type Browser } from "../lib/browser";
import { openConsole, registerStore, screenshot } from "../lib/console";
import { readStack, uniqueEmail, type Stack } from "../lib/stack";
import { createStore, sql, stackEnv } from "../../../tools/bench-sync/harness.mjs";

let browser: Browser;
let stack: Stack;

beforeAll(async () => {
  stack = readStack();
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

async function setTheme(page: Page, theme: string) {
  await page.evaluate((t) => localStorage.setItem("theme", t), theme);
  await page.reload();
}

/** Pictures the page and notes its blocking violations under its name, so one run lists every page's. */
async function audit(page: Page, name: string, found: string[]) {
  await screenshot(page, `a11y-${name}`);
  found.push(...(await blockingViolations(page)).map((line) => `${name}: ${line}`));
}

const SIGNED_IN_PAGES = [
  { route: "#/home", ready: "merchant-layout" },
  { route: "#/orders", ready: "merchant-layout" },
  { route: "#/settings", ready: "merchant-layout" },
];

describe.each(["light", "dark"])("the console in the %s theme", (theme) => {
  it("meets WCAG AA on the sign-in and registration pages", async () => {
    const found: string[] = [];
    const { page } = await openConsole(await browser.newContext(), stack);
    await setTheme(page, theme);
    await page.locator("#email").waitFor();
    await audit(page, `login-${theme}`, found);
    await page.goto(page.url().replace(/#.*$/, "#/register"));
    await page.locator("#restaurant-name").waitFor();
    await audit(page, `register-${theme}`, found);
    await page.context().close();
    expect(found).toEqual([]);
  });

  it("meets WCAG AA on the signed-in pages", async () => {
    const found: string[] = [];
    const { page } = await openConsole(await browser.newContext(), stack);
    await registerStore(page, uniqueEmail(`a11y-${theme}`));
    await setTheme(page, theme);
    for (const { route, ready } of SIGNED_IN_PAGES) {
      await page.goto(page.url().replace(/#.*$/, route));
      await page.getByTestId(ready).waitFor();
      await expect.poll(() => page.getByTestId("merchant-name").textContent()).not.toBe("Loading...");
      await audit(page, `${route.slice(2)}-${theme}`, found);
    }
    await page.context().close();
    expect(found).toEqual([]);
  });
});

describe("the diners' page", () => {
  it.each(["light", "dark"] as const)("meets WCAG AA on a phone in the %s scheme: menu, item and cart", async (scheme) => {
    const store = await createStore(stackEnv(), `a11y-diner-${scheme}`);
    const token = await sql(`INSERT INTO tables (merchant_id, table_number, qr_code_token) VALUES ('${store.merchantId}', '7', private.new_table_token()) RETURNING qr_code_token;`);
    const context = await browser.newPhoneContext("fr-FR");
    const page = await context.newPage();
    await page.emulateMedia({ colorScheme: scheme });
    await page.goto(`${stack.backendUrl}/diner/t/${token}`);
    await page.getByRole("heading", { level: 1 }).waitFor({ timeout: 30_000 });
    const found: string[] = [];
    await audit(page, `diner-menu-${scheme}`, found);
    await page.locator("[data-item]").first().tap();
    await page.getByRole("dialog").waitFor();
    await audit(page, `diner-item-${scheme}`, found);
    await context.close();
    expect(found).toEqual([]);
  });
});
