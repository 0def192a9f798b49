import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { blockingViolations, LANDMARK_RULES } from "../lib/axe";
import { launchBrowser, type Browser } from "../lib/browser";
import { openConsole, registerStore, screenshot, signIn } from "../lib/console";
import { readStack, uniqueEmail, type Stack } from "../lib/stack";
import { call, createStore, findPlainItem, sql, stackEnv, submitDinerRound } from "../../../tools/bench-sync/harness.mjs";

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
async function audit(page: Page, name: string, found: string[], rules: string[] = []) {
  // A dialog still fading in would be measured at part of its contrast; one just mounted has not begun
  // its transition yet, so the page must look settled two frames on, every dialog fully opaque.
  await page.waitForFunction(() => new Promise<boolean>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve(
    !document.getAnimations().some((a) => a instanceof CSSTransition && a.playState === "running") &&
    [...document.querySelectorAll("[role=dialog]")].every((dialog) => getComputedStyle(dialog).opacity === "1"))))));
  await screenshot(page, `a11y-${name}`);
  found.push(...(await blockingViolations(page, rules)).map((line) => `${name}: ${line}`));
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

/** A page of the working console, and what to open on it before the audit. */
interface WorkPage {
  name: string;
  route: string;
  ready: string;
  open?: (page: Page) => Promise<void>;
}

const openDialog = (trigger: string) => async (page: Page) => {
  await page.locator(trigger).first().click();
  await page.getByRole("dialog").waitFor();
};

async function openCheckout(page: Page) {
  await page.locator("[data-primary-action=go_to_checkout]").first().click();
  await page.locator("[data-testid=checkout-page] [data-method=CASH]").click();
  await page.locator("[data-method=CASH][aria-pressed=true]").waitFor();
}

const WORK_PAGES: WorkPage[] = [
  { name: "home-orders", route: "#/home", ready: "[data-testid=home-page] [data-primary-action=confirm]" },
  { name: "order-detail", route: "#/orders", ready: "[data-testid=orders-list] [data-order-id]", open: async (page) => {
    await page.locator("[data-testid=orders-list] [data-order-id]").filter({ hasText: "PENDING" }).first().click();
    await page.locator("[data-testid=orders-page] [data-primary-action=confirm]").waitFor();
  } },
  { name: "checkout-cash", route: "#/home", ready: "[data-primary-action=go_to_checkout]", open: openCheckout },
  { name: "checkout-split", route: "#/home", ready: "[data-primary-action=go_to_checkout]", open: async (page) => {
    await openCheckout(page);
    await page.getByTestId("split-bill").click();
    await page.getByRole("dialog").getByRole("button", { name: "Split by Person" }).click();
    await page.getByRole("dialog").locator("[data-person] [role=checkbox]").first().waitFor();
  } },
  { name: "floor", route: "#/tables", ready: "[data-table-tile]" },
  { name: "floor-panel", route: "#/tables", ready: "[data-table-tile]", open: async (page) => {
    await page.locator("[data-table-tile]:not([data-status=AVAILABLE])").first().click();
    await page.locator("[data-floor-panel] [data-session-order]").waitFor();
  } },
  { name: "table-manage", route: "#/table-manage", ready: "[data-manage-card]" },
  { name: "table-editor", route: "#/table-manage", ready: "[data-manage-card]", open: openDialog("[data-manage-card] [data-open-table]") },
  { name: "profile", route: "#/profile", ready: "[data-image-tile]" },
  { name: "reset-store", route: "#/reset-store", ready: "[data-testid=reset-store-button]" },
  { name: "menu", route: "#/menu", ready: "[data-testid=menu-grid]" },
  { name: "menu-options", route: "#/menu", ready: "[data-testid=menu-grid]", open: async (page) => {
    await page.locator("header input[type=search]").fill("Classic Burger Combo");
    await page.getByTestId("menu-item").filter({ hasText: "Classic Burger Combo" }).getByTestId("menu-item-add").click();
    await page.getByTestId("customize-dialog").waitFor();
  } },
  { name: "category-editor", route: "#/category-manage", ready: "[data-category-card]", open: openDialog("[data-open-category]") },
  { name: "item-manage", route: "#/item-manage", ready: "[data-item-card]" },
  { name: "item-editor", route: "#/item-manage", ready: "[data-item-card]", open: openDialog("[data-item-card] [data-open-item]") },
  { name: "modifier-editor", route: "#/modifier-manage", ready: "[data-group-card]", open: openDialog("[data-group-card]") },
  { name: "printer-settings", route: "#/printer-settings", ready: "[data-printer-id]" },
  { name: "printer-editor", route: "#/printer-settings", ready: "[data-printer-id]", open: openDialog("[data-printer-id] > button") },
  { name: "kitchen", route: "#/kitchen", ready: "[data-testid=kitchen-page]:not([data-tickets=\"0\"])[data-tickets]" },
  { name: "day-report", route: "#/day-report", ready: "[data-testid=day-report-page][data-loaded]" },
  { name: "services", route: "#/services", ready: "[data-testid=services-page] [data-request-id]" },
  { name: "scan", route: "#/scan", ready: "[data-page=scan]" },
];

/** A store in three languages with a printer, a confirmed order in the kitchen, a pending one, a call for staff and tables in two sections. */
async function busyStore(label: string) {
  const env = stackEnv();
  const store = await createStore(env, label);
  const id = store.merchantId;
  await sql(`UPDATE merchants SET supported_languages = '["en-US","fr-FR","zh-CN"]'::jsonb, default_language_code = 'en-US' WHERE id = '${id}';`);
  await sql(`INSERT INTO printers (merchant_id, name, location, ip_address, port, is_auto_print) VALUES ('${id}', 'Pass', 'KITCHEN', '127.0.0.1', '9', true);`);
  const [token, other] = (await sql(`SELECT string_agg(qr_code_token, ' ' ORDER BY table_number) FROM tables WHERE merchant_id = '${id}' AND is_active;`)).trim().split(" ");
  const item = findPlainItem(await call(env, "/db/v1/rpc/diner_get_table", { p_token: token }));
  const kitchen = await submitDinerRound(env, token, item);
  await sql(`UPDATE orders SET status = 'CONFIRMED' WHERE id = '${kitchen}';`);
  await submitDinerRound(env, other, item);
  await sql(`SELECT diner_call_staff('${token}', 'WATER');`);
  // Two sections, so the floor and table pages show their section filters.
  await sql(`UPDATE tables SET local = CASE WHEN qr_code_token = '${token}' THEN 'Terrace' ELSE 'Hall' END WHERE merchant_id = '${id}';`);
  return store;
}

describe.each(["light", "dark"])("the working console in the %s theme", (theme) => {
  it("meets WCAG AA on the live orders, checkout, floor, tables, profile, reset, menu, menu management, printers, kitchen, report, service and scan pages", async () => {
    const found: string[] = [];
    const store = await busyStore(`a11y-work-${theme}`);
    const { page } = await openConsole(await browser.newContext(), stack);
    await signIn(page, store.email, store.password);
    await page.getByTestId("merchant-layout").waitFor({ timeout: 30_000 });
    await setTheme(page, theme);
    for (const { name, route, ready, open } of WORK_PAGES) {
      await page.goto(page.url().replace(/#.*$/, route));
      await page.locator(ready).first().waitFor({ timeout: 30_000 });
      await open?.(page);
      await audit(page, `${name}-${theme}`, found, LANDMARK_RULES);
      await page.keyboard.press("Escape");
    }
    await page.context().close();
    expect(found).toEqual([]);
  }, 180_000);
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
    // The table's cart, with this phone's line and its name field.
    const { menu } = await call(stackEnv(), "/db/v1/rpc/diner_get_table", { p_token: token.trim() });
    const plainId = findPlainItem(menu);
    const plain = menu.items.find((i: { id: string }) => i.id === plainId).name;
    await page.getByRole("dialog").getByRole("button", { name: /^(Close|Fermer|关闭)$/ }).tap();
    await page.locator(`[data-item="${plain}"]`).tap();
    await page.getByTestId("add-to-cart").tap();
    await page.getByRole("dialog").waitFor({ state: "detached" });
    await page.getByRole("button", { name: /· 1$/ }).tap();
    await page.getByRole("dialog").getByTestId("line-adder").waitFor();
    await audit(page, `diner-cart-${scheme}`, found);
    await context.close();
    expect(found).toEqual([]);
  });
});
