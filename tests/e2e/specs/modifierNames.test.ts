// A modifier group named in the store's other languages (Chromium against the local stack): filled by
// the stack's fake translation provider, one name corrected by hand, stored, and read back by the
// editor from the console's own copy after a reload.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { launchBrowser, type Browser } from "../lib/browser";
import { openConsole, screenshot, signIn } from "../lib/console";
import { readStack } from "../lib/stack";
import { createStore, sql, stackEnv } from "../../../tools/bench-sync/harness.mjs";

let browser: Browser;
let page: Page;
let merchantId: string;

const row = async (query: string) => (await sql(query)).trim();
const editor = () => page.getByRole("dialog");
const openGroup = async (name: string) => {
  await page.goto(page.url().replace(/#.*$/, "#/modifier-manage"));
  await page.locator(`[data-group-card="${name}"]`).click();
  await editor().locator("input[name=group_name]").waitFor();
};

beforeAll(async () => {
  const store = await createStore(stackEnv(), "e2e-modifier-names");
  merchantId = store.merchantId;
  await sql(`UPDATE merchants SET supported_languages = '["en-US","fr-FR","zh-CN"]'::jsonb, default_language_code = 'en-US' WHERE id = '${merchantId}';`);
  browser = await launchBrowser();
  ({ page } = await openConsole(await browser.newContext(), readStack()));
  await signIn(page, store.email, store.password);
  await page.getByTestId("merchant-layout").waitFor({ timeout: 30_000 });
}, 120_000);

afterAll(async () => {
  await browser?.close();
});

describe("modifier names in the store's languages", () => {
  it("fills them by the automatic translation, keeps a hand correction and reads them back offline-first", async () => {
    await openGroup("Drink Size");
    await editor().locator("[data-ai-translate]").click();
    const zh = editor().locator('[data-translation="zh-CN"]');
    await expect.poll(() => zh.locator("input[name=group-name-zh-CN]").inputValue(), { timeout: 20_000 }).toBe("[zh] Drink Size");
    expect(await editor().locator("input[name=option-name-2-fr-FR]").inputValue()).toBe("[fr] Large");
    await editor().locator("input[name=option-name-0-zh-CN]").fill("小杯");
    await screenshot(page, "modifier-names-editor-light");
    await editor().locator("[data-save-group]").click();
    await editor().waitFor({ state: "detached" });

    const names = (owner: string) => row(`SELECT string_agg(language_code || '=' || translated_name, ',' ORDER BY language_code) FROM ${owner}`);
    expect(await names(`modifier_group_translations t JOIN modifier_groups g ON g.id = t.group_id
      WHERE g.merchant_id = '${merchantId}' AND g.name = 'Drink Size'`)).toBe("fr-FR=[fr] Drink Size,zh-CN=[zh] Drink Size");
    expect(await names(`modifier_option_translations t JOIN modifier_options o ON o.id = t.option_id JOIN modifier_groups g ON g.id = o.group_id
      WHERE g.merchant_id = '${merchantId}' AND o.name = 'Small'`)).toBe("fr-FR=[fr] Small,zh-CN=小杯");

    await page.evaluate(() => localStorage.setItem("theme", "dark"));
    await page.reload();
    await page.getByTestId("merchant-layout").waitFor({ timeout: 30_000 });
    await page.context().setOffline(true);
    await openGroup("Drink Size");
    expect(await editor().locator("input[name=option-name-0-zh-CN]").inputValue()).toBe("小杯");
    expect(await editor().locator("input[name=group-name-fr-FR]").inputValue()).toBe("[fr] Drink Size");
    await screenshot(page, "modifier-names-editor-dark");
    await page.context().setOffline(false);
  }, 120_000);
});
