// The diners' page in the reader's language (Chromium phones, 360×740, touch, against the local stack):
// option groups and options in Chinese, and the dish in the order once sent, a round the store refused at the moment it arrived worded in
// French and in Chinese with the dish as the reader's menu names it, and a restaurant the phone cannot
// reach said so in French rather than as the browser's error. axe finds nothing serious on these screens.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { dinerTable } from "../lib/dinerTable";
import { blockingViolations } from "../lib/axe";
import { launchBrowser, type Browser } from "../lib/browser";
import { screenshot } from "../lib/console";
import { createStore, sql, stackEnv } from "../../../tools/bench-sync/harness.mjs";

let browser: Browser;
let merchantId: string;
let tableLink: string;

const BURGER = "Classic Burger Combo";

async function openPhone(locale: string, link = tableLink): Promise<Page> {
  const page = await (await browser.newPhoneContext(locale)).newPage();
  await page.goto(link);
  return page;
}

/** Both schemes of the current screen, with what axe finds in each. */
async function audit(page: Page, name: string, found: string[]) {
  for (const scheme of ["light", "dark"] as const) {
    await page.emulateMedia({ colorScheme: scheme });
    await page.waitForFunction(() => !document.getAnimations().some((a) => a instanceof CSSTransition && a.playState === "running"));
    await screenshot(page, `diner-${name}-${scheme}`);
    found.push(...(await blockingViolations(page)).map((line) => `${name}-${scheme}: ${line}`));
  }
  await page.emulateMedia({ colorScheme: "light" });
}

/** The burger with extra cheese, from its sheet into the cart. */
async function addBurger(page: Page, names: { item: string; group: string; option: string }) {
  await page.locator(`[data-item="${BURGER}"]`).tap();
  const sheet = page.getByRole("dialog", { name: names.item });
  await sheet.locator("fieldset", { hasText: names.group }).getByLabel(names.option).check();
  await sheet.getByTestId("add-to-cart").tap();
  await sheet.waitFor({ state: "detached" });
}

beforeAll(async () => {
  const store = await createStore(stackEnv(), "e2e-diner-languages");
  merchantId = store.merchantId;
  const m = merchantId;
  tableLink = (await dinerTable(m)).link;
  await sql(`
    UPDATE merchants SET supported_languages = '["en-US", "fr-FR", "zh-CN"]', default_language_code = 'en-US' WHERE id = '${m}';
    INSERT INTO item_translations (item_id, language_code, translated_name)
      SELECT i.id, t.lang, t.name FROM items i, (VALUES ('fr-FR', 'Menu burger classique'), ('zh-CN', '经典汉堡套餐')) t(lang, name)
       WHERE i.merchant_id = '${m}' AND i.default_name = '${BURGER}';
    INSERT INTO modifier_group_translations (group_id, language_code, translated_name)
      SELECT g.id, t.lang, t.name FROM modifier_groups g, (VALUES ('fr-FR', 'Suppléments burger'), ('zh-CN', '汉堡加料')) t(lang, name)
       WHERE g.merchant_id = '${m}' AND g.name = 'Burger Extras';
    INSERT INTO modifier_option_translations (option_id, language_code, translated_name)
      SELECT o.id, t.lang, t.name FROM modifier_options o JOIN modifier_groups g ON g.id = o.group_id,
             (VALUES ('fr-FR', 'Fromage en plus'), ('zh-CN', '加芝士')) t(lang, name)
       WHERE g.merchant_id = '${m}' AND g.name = 'Burger Extras' AND o.name = 'Extra Cheese';`);
  browser = await launchBrowser();
}, 120_000);

afterAll(async () => {
  await browser?.close();
});

describe("the diners' page in the reader's language", () => {
  const found: string[] = [];

  it("names option groups and options in Chinese, in the sheet and the cart, and the dish in the order sent", async () => {
    const phone = await openPhone("zh-CN");
    await phone.getByText("经典汉堡套餐").waitFor({ timeout: 30_000 });
    expect(await phone.evaluate(() => document.documentElement.lang)).toBe("zh-CN");
    await phone.locator(`[data-item="${BURGER}"]`).tap();
    const sheet = phone.getByRole("dialog", { name: "经典汉堡套餐" });
    await sheet.locator("legend", { hasText: "汉堡加料" }).waitFor();
    expect(await sheet.getByText("Burger Extras").count()).toBe(0);
    await sheet.getByLabel("加芝士").check();
    await audit(phone, "item-options-zh", found);
    await sheet.getByTestId("add-to-cart").tap();
    await sheet.waitFor({ state: "detached" });
    await phone.getByRole("button", { name: /查看购物车/ }).tap();
    const cart = phone.getByRole("dialog");
    await cart.getByText("汉堡加料: 加芝士").waitFor();
    await cart.getByRole("button", { name: "发送到厨房" }).tap();
    await cart.waitFor({ state: "detached" });
    // The order as the kitchen has it, named as the reader's menu names it.
    await phone.locator("[data-round-number]").getByText("1 × 经典汉堡套餐").waitFor({ timeout: 15_000 });
    await phone.context().close();
  });

  it.each([
    ["fr-FR", { item: "Menu burger classique", group: "Suppléments burger", option: "Fromage en plus" },
      "Non envoyé : Plus disponible : Menu burger classique. Vous pouvez envoyer le reste."],
    ["zh-CN", { item: "经典汉堡套餐", group: "汉堡加料", option: "加芝士" },
      "未发送：已不再供应：经典汉堡套餐。您可以送出其余菜品。"],
  ])("words a round refused on arrival in %s, naming the dish as the reader's menu does", async (locale, names, refusal) => {
    // The table's cart is shared and kept by the store: the case before left its refused line there.
    await sql(`UPDATE items SET is_available = true WHERE merchant_id = '${merchantId}' AND default_name = '${BURGER}';
      DELETE FROM private.cart_lines WHERE session_id IN (SELECT session_id FROM private.table_carts WHERE merchant_id = '${merchantId}');`);
    const phone = await openPhone(locale);
    await phone.getByText(names.item).first().waitFor({ timeout: 30_000 });
    await addBurger(phone, names);
    // The kitchen runs out while the round is on its way: the store refuses it as it arrives.
    await phone.route("**/db/v1/rpc/diner_send_cart", async (route) => {
      await sql(`UPDATE items SET is_available = false WHERE merchant_id = '${merchantId}' AND default_name = '${BURGER}';`);
      await route.continue();
    });
    await phone.locator("[data-round]").tap();
    const cart = phone.getByRole("dialog");
    await cart.getByRole("button", { name: locale === "fr-FR" ? "Envoyer en cuisine" : "发送到厨房" }).tap();
    const alert = cart.getByRole("alert").first();
    await alert.waitFor({ timeout: 15_000 });
    expect(await alert.textContent()).toBe(refusal);
    await audit(phone, `round-refused-${locale}`, found);
    await phone.context().close();
  });

  it("says in French that the restaurant cannot be reached, never the browser's own error", async () => {
    const context = await browser.newPhoneContext("fr-FR");
    await context.route("**/db/v1/rpc/diner_get_table", (route) => route.abort("internetdisconnected"));
    const phone = await context.newPage();
    await phone.goto(tableLink);
    const notice = phone.getByRole("status");
    await notice.waitFor({ timeout: 30_000 });
    expect(await notice.textContent()).toBe(
      "Le menu n'a pas pu être chargé : Impossible de joindre le restaurant pour le moment. Vérifiez votre connexion et réessayez.");
    await audit(phone, "unreachable-fr", found);
    await context.close();

    const unknown = await openPhone("zh-CN", tableLink.replace(/t\/[^/]+$/, "t/VRnotatable"));
    await unknown.getByText("此桌码无效，请咨询店员。").waitFor({ timeout: 30_000 });
    await unknown.context().close();
  });

  it("leaves axe nothing serious on those screens", () => {
    expect(found).toEqual([]);
  });
});
