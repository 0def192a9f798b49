// The menu page for review (Chromium against the local stack): a filled cart and the options dialog of
// a combo, in both themes, both window sizes and the three languages.
import { afterAll, beforeAll, describe, it } from "vitest";
import type { Page } from "playwright-core";
import { launchBrowser, type Browser } from "../lib/browser";
import { openConsole, screenshot, signIn } from "../lib/console";
import { readStack } from "../lib/stack";
import { createStore, stackEnv } from "../../../tools/bench-sync/harness.mjs";

let browser: Browser;
let page: Page;

const openMenu = async () => {
  await page.goto(page.url().replace(/#.*$/, "#/menu"));
  await page.getByTestId("menu-grid").waitFor({ timeout: 30_000 });
};

const search = (text: string) => page.locator("header input[type=search]").fill(text);

/** Finds the item through the header's search box and presses its plus button. */
const add = async (name: string) => {
  await search(name);
  await page.getByTestId("menu-item").filter({ hasText: name }).getByTestId("menu-item-add").click();
};

beforeAll(async () => {
  const store = await createStore(stackEnv(), "e2e-menu");
  browser = await launchBrowser();
  ({ page } = await openConsole(await browser.newContext(), readStack()));
  await signIn(page, store.email, store.password);
  await page.getByTestId("merchant-layout").waitFor({ timeout: 30_000 });
  await openMenu();
  // The cart is kept across reloads, so it is filled once: a combo with its options, and two plain items.
  await add("Classic Burger Combo");
  await page.getByTestId("customize-add").click();
  await add("French Fries");
  await add("French Fries");
  await page.getByTestId("cart-table").click();
  await page.locator('[data-testid=table-picker] [data-table-number="3"]').click();
  await page.getByTestId("line-edit").first().click();
  await page.getByTestId("line-note").fill("No pickles");
}, 120_000);

afterAll(async () => {
  await browser?.close();
});

describe("screens for review", () => {
  it("captures the menu page with its cart and the options dialog in every theme, size and language", async () => {
    for (const size of [{ width: 1200, height: 800 }, { width: 960, height: 680 }]) {
      await page.setViewportSize(size);
      for (const theme of ["light", "dark"]) {
        for (const lang of ["en-US", "fr-FR", "zh-CN"]) {
          await page.evaluate(([t, l]) => (localStorage.setItem("theme", t!), localStorage.setItem("app_language", l!)), [theme, lang]);
          await page.reload();
          await openMenu();
          const name = `menu-${size.width}x${size.height}-${theme}-${lang}`;
          await screenshot(page, `${name}-cart`);
          await add("Classic Burger Combo");
          await page.getByTestId("customize-dialog").waitFor();
          await screenshot(page, `${name}-options`);
          await page.keyboard.press("Escape");
          await page.getByTestId("customize-dialog").waitFor({ state: "detached" });
        }
      }
    }
  }, 300_000);
});
