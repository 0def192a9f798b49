// The diners' page on a phone (Chromium, 360×740, touch, French) against the local stack, with the
// console in the real desktop shell: an order with a required option arrives live on the console with
// its sound and prints its kitchen ticket on confirmation (the fake printer); the phone sees "confirmed"
// live, adds a round and calls the waiter; sold-out items cannot be ordered; after staff reset the table
// the old page refuses, and a fresh scan starts a new order. The phone's screens are captured in both themes.
import { copyFileSync, existsSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { dinerTable, plainItemOf } from "../lib/dinerTable";
import { launchBrowser, type Browser } from "../lib/browser";
import { artifacts, screenshot } from "../lib/console";
import { FakePrinter } from "../lib/printerRig";
import * as shell from "../lib/shellConsole";
import { readStack } from "../lib/stack";
import type { Session } from "../lib/webdriver";
import { call, createStore, sql, stackEnv } from "../../../tools/bench-sync/harness.mjs";
import { DesktopHarness } from "./shellDesktop";

interface Store {
  email: string;
  password: string;
  merchantId: string;
  token: string;
}

const harness = new DesktopHarness();
const kitchen = new FakePrinter();
let browser: Browser;
let env: Record<string, string>;
let store: Store;
let staff: Session;
let phone: Page;
let tableId: string;
let tableLink: string;
let plainItem: string;

const orderRow = (orderId: string) => `[data-testid=orders-list] [data-order-id="${orderId}"]`;

/** Both themes of the phone's current screen. */
async function capture(page: Page, name: string) {
  for (const scheme of ["light", "dark"] as const) {
    await page.emulateMedia({ colorScheme: scheme });
    await screenshot(page, `diner-${name}-${scheme}`);
  }
  await page.emulateMedia({ colorScheme: "light" });
}

async function openPhone(): Promise<Page> {
  const context = await browser.newPhoneContext("fr-FR");
  const page = await context.newPage();
  await page.goto(tableLink);
  await page.getByRole("heading", { level: 1 }).waitFor({ timeout: 30_000 });
  return page;
}

const status = (page: Page) => page.getByTestId("order-status");

beforeAll(async () => {
  env = stackEnv();
  store = await createStore(env, "e2e-diner");
  const m = store.merchantId;
  const table = await dinerTable(m);
  tableId = table.id;
  tableLink = table.link;
  plainItem = await plainItemOf(env, table.token);
  await sql(`
    UPDATE merchants SET supported_languages = '["en-US", "fr-FR"]', currency_code = 'EUR' WHERE id = '${m}';
    INSERT INTO item_translations (item_id, language_code, translated_name, translated_description)
      SELECT id, 'fr-FR', 'Menu burger classique', 'Burger, frites et boisson' FROM items WHERE merchant_id = '${m}' AND default_name = 'Classic Burger Combo';
    INSERT INTO modifier_group_translations (group_id, language_code, translated_name)
      SELECT id, 'fr-FR', 'Suppléments burger' FROM modifier_groups WHERE merchant_id = '${m}' AND name = 'Burger Extras';
    INSERT INTO modifier_option_translations (option_id, language_code, translated_name)
      SELECT o.id, 'fr-FR', 'Fromage en plus' FROM modifier_options o JOIN modifier_groups g ON g.id = o.group_id
       WHERE g.merchant_id = '${m}' AND g.name = 'Burger Extras' AND o.name = 'Extra Cheese';
    UPDATE modifier_groups SET is_required = true, min_selections = 1 WHERE merchant_id = '${m}' AND name = 'Burger Extras';
    UPDATE items SET is_available = false WHERE merchant_id = '${m}' AND default_name = 'Double Cheeseburger Combo';`);
  await kitchen.start();
  await sql(`INSERT INTO printers (merchant_id, name, location, connection_type, ip_address, port, is_auto_print)
             VALUES ('${m}', 'Kitchen', 'KITCHEN', 'NETWORK', '127.0.0.1', '${kitchen.port}', true);`);

  await harness.start();
  ({ session: staff } = await shell.openConsoleInShell(harness, readStack()));
  await shell.signIn(staff, store.email, store.password);
  await shell.find(staff, { testId: "merchant-layout" }, 30_000);
  await shell.goTo(staff, "/orders");
  await shell.find(staff, { testId: "orders-page" });
  await shell.recordSounds(staff);
  await shell.waitForLive(staff);
  browser = await launchBrowser();
  phone = await openPhone();
}, 180_000);

afterAll(async () => {
  await browser?.close();
  await staff?.delete();
  await harness.stop();
  await kitchen.stop();
});

describe("a table ordering from a phone", () => {
  let orderId: string;

  beforeEach(({ onTestFailed }) => {
    onTestFailed(async () => {
      if (existsSync(harness.log)) copyFileSync(harness.log, join(artifacts, "diner-console-failed.log"));
      await shell.screenshot(staff, "diner-console-failed").catch(() => undefined);
    });
  });

  it("shows the menu in the phone's language, with sold-out items that cannot be ordered", async () => {
    await phone.getByText("Menu burger classique").waitFor();
    const soldOut = phone.locator('[data-item="Double Cheeseburger Combo"]');
    await soldOut.getByText("Épuisé").waitFor();
    expect(await soldOut.isDisabled()).toBe(true);
    await phone.getByRole("combobox", { name: "Langue" }).waitFor();
    expect(await phone.evaluate(() => document.documentElement.scrollWidth)).toBeLessThanOrEqual(360);
    const smallTargets = await phone.evaluate(() =>
      [...document.querySelectorAll("button, a, select")]
        .map((e) => ({ text: e.textContent?.trim(), box: e.getBoundingClientRect() }))
        .filter(({ box }) => box.width > 0 && (box.width < 44 || box.height < 44))
        .map(({ text, box }) => `${text} ${box.width}×${box.height}`),
    );
    expect(smallTargets, "every tap target is at least 44 px each way").toEqual([]);
    await capture(phone, "menu");
  });

  it("holds the item back until the required option is chosen, then sends the round to the kitchen", async () => {
    await phone.locator('[data-item="Classic Burger Combo"]').tap();
    const sheet = phone.getByRole("dialog", { name: "Menu burger classique" });
    await sheet.getByTestId("add-to-cart").tap();
    await sheet.getByRole("alert").getByText("Veuillez choisir au moins 1 option(s) pour « Suppléments burger ».").waitFor();
    await capture(phone, "item-sheet");
    await sheet.locator("fieldset", { hasText: "Suppléments burger" }).getByLabel("Fromage en plus").check();
    await sheet.getByRole("button", { name: "Un de plus" }).tap();
    await sheet.getByTestId("add-to-cart").tap();
    await sheet.waitFor({ state: "detached" });

    await phone.getByRole("button", { name: "Voir le panier · 2" }).tap();
    const cart = phone.getByRole("dialog", { name: "Panier" });
    expect(await cart.getByTestId("cart-subtotal").textContent()).toMatch(/€/);
    await capture(phone, "cart");
    await cart.getByRole("button", { name: "Envoyer en cuisine" }).tap();
    await cart.waitFor({ state: "detached" });
    await status(phone).getByText("Reçue").waitFor({ timeout: 15_000 });

    await shell.find(staff, { css: "[role=alert]", text: "New order received!" }, 15_000);
    const sounds = await shell.waitFor("the alert sound", async () => {
      const recorded = await shell.recordedSounds(staff);
      return recorded.length > 0 && recorded[0]!.outcome !== "pending" ? recorded : undefined;
    }, 10_000);
    expect(sounds[0]).toMatchObject({ outcome: "playing", error: null });
    orderId = (await sql(`SELECT id FROM orders WHERE table_id = '${tableId}' ORDER BY created_at DESC LIMIT 1;`)).trim();
    await shell.find(staff, { css: orderRow(orderId), text: "PENDING" });
  });

  it("shows the staff's confirmation live, with the kitchen ticket printed", async () => {
    await shell.click(staff, orderRow(orderId));
    await shell.click(staff, { css: "[data-testid=order-detail-embedded] button", text: "Confirm", exact: true });
    await status(phone).getByText("Confirmée").waitFor({ timeout: 15_000 });
    // The kitchen reads the store's own names, whatever language the diner ordered in.
    const ticket = (await kitchen.waitForJob(1)).toString("latin1");
    expect(ticket).toContain("Classic Burger Combo");
    expect(ticket).toContain("+ Extra Cheese");
    expect(kitchen.jobCount()).toBe(1);
    expect(await phone.evaluate(() => document.documentElement.scrollWidth), "the order panel fits the phone").toBeLessThanOrEqual(360);
    await capture(phone, "order-status");
  });

  it("adds a second round to the same order and calls the waiter", async () => {
    await phone.locator(`[data-item="${plainItem}"]`).tap();
    await phone.getByRole("dialog").getByTestId("add-to-cart").tap();
    await phone.getByRole("button", { name: /Voir le panier/ }).tap();
    await phone.getByRole("button", { name: "Envoyer en cuisine" }).tap();
    await status(phone).getByText("Reçue").waitFor({ timeout: 15_000 });
    expect((await sql(`SELECT count(DISTINCT submission_round) FROM order_items WHERE order_id = '${orderId}';`)).trim()).toBe("2");

    await phone.getByRole("button", { name: "Appeler le personnel" }).tap();
    await phone.getByRole("button", { name: /Appeler un serveur/ }).tap();
    await phone.getByText("Le personnel arrive").waitFor();
    await shell.find(staff, { css: "[role=alert]", text: "New service request!" }, 15_000);
    expect((await sql(`SELECT request_type_code FROM service_requests WHERE table_id = '${tableId}';`)).trim()).toBe("GENERAL_SERVICE");
    await phone.getByRole("button", { name: "Fermer" }).tap();
  });

  it("refuses the old page after staff reset the table, and a fresh scan starts a new order", async () => {
    const reset = await call(env, "/db/v1/rpc/reset_table_full", { p_table_id: tableId }, store.token);
    expect(reset.success).toBe(true);
    await phone.getByText("La commande de cette table est close").waitFor({ timeout: 15_000 });
    await capture(phone, "session-ended");

    const fresh = await openPhone();
    expect(await fresh.getByTestId("order-status").count()).toBe(0);
    await fresh.locator(`[data-item="${plainItem}"]`).tap();
    await fresh.getByRole("dialog").getByTestId("add-to-cart").tap();
    await fresh.getByRole("button", { name: /Voir le panier/ }).tap();
    await fresh.getByRole("button", { name: "Envoyer en cuisine" }).tap();
    await status(fresh).getByText("Reçue").waitFor({ timeout: 15_000 });
    const newest = (await sql(`SELECT id FROM orders WHERE table_id = '${tableId}' ORDER BY created_at DESC LIMIT 1;`)).trim();
    expect(newest).not.toBe(orderId);
  });
});
