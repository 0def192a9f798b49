import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser, type Browser } from "../lib/browser";
import { openConsole, registerStore, screenshot } from "../lib/console";
import { readStack, uniqueEmail, type Stack } from "../lib/stack";

let browser: Browser;
let stack: Stack;

beforeAll(async () => {
  stack = readStack();
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

const isDark = (page: import("playwright-core").Page) => page.evaluate(() => document.documentElement.classList.contains("dark"));

describe("signed-in layout", () => {
  it("keeps the chosen theme across a reload and tells listeners about the change", async () => {
    const { page, errors } = await openConsole(await browser.newContext(), stack);
    await registerStore(page, uniqueEmail("theme"));
    const before = await isDark(page);
    await page.evaluate(() => {
      window.addEventListener("theme-changed", (e) => ((window as unknown as { lastTheme: string }).lastTheme = (e as CustomEvent).detail.theme));
    });
    await page.getByTestId("theme-toggle").click();
    const expected = before ? "light" : "dark";
    expect(await page.evaluate(() => (window as unknown as { lastTheme: string }).lastTheme)).toBe(expected);
    expect(await page.evaluate(() => localStorage.getItem("theme"))).toBe(expected);
    await page.reload();
    await page.getByTestId("merchant-layout").waitFor();
    expect(await isDark(page)).toBe(!before);
    expect(errors).toEqual([]);
    await page.context().close();
  });

  it("navigates with Ctrl+5, and resets the store only after confirmation", async () => {
    const { page } = await openConsole(await browser.newContext(), stack);
    await registerStore(page, uniqueEmail("keys"));
    await page.goto(page.url().replace(/#.*$/, "#/reset-store"));
    await page.getByText("Danger zone").waitFor();
    await page.keyboard.press("Control+5");
    await page.waitForURL(/#\/settings$/);

    await page.locator("[data-settings-entry=reset-store]").click();
    await page.getByRole("radio", { name: /Use a Template/ }).click();
    await page.getByRole("radio", { name: /Steakhouse/ }).click();
    await page.getByTestId("reset-store-button").click();
    const dialog = page.getByRole("dialog");
    await dialog.getByText("re-initialize with: Steakhouse").waitFor();
    await dialog.getByRole("button", { name: "Cancel" }).click();
    await expect.poll(() => dialog.count()).toBe(0);
    await page.getByTestId("reset-store-button").click();
    await page.getByRole("dialog").getByRole("button", { name: "Reset", exact: true }).click();
    await expect.poll(() => page.getByRole("alert").filter({ hasText: "Store reset successfully" }).count(), { timeout: 20_000 }).toBe(1);
    await page.context().close();
  });
});

describe("screens for review", () => {
  for (const viewport of [{ width: 1200, height: 800 }, { width: 960, height: 680 }]) {
    it(`captures both layouts, settings and About at ${viewport.width}×${viewport.height} in both themes`, async () => {
      const context = await browser.newContext(viewport);
      const { page } = await openConsole(context, stack);
      const size = `${viewport.width}x${viewport.height}`;
      for (const theme of ["light", "dark"]) {
        await page.evaluate((t) => localStorage.setItem("theme", t), theme);
        await page.reload();
        await page.locator("form").waitFor();
        await screenshot(page, `signed-out-${size}-${theme}`);
      }
      await registerStore(page, uniqueEmail("shots"));
      for (const [theme, lang] of [["light", "en-US"], ["dark", "fr-FR"], ["light", "zh-CN"]]) {
        await page.evaluate(([t, l]) => (localStorage.setItem("theme", t!), localStorage.setItem("app_language", l!)), [theme, lang]);
        await page.goto(page.url().replace(/#.*$/, "#/settings"));
        await page.reload();
        await page.locator("[data-settings-entry=reset-store]").click();
        await page.locator("[data-settings-entry=reset-store][aria-current]").waitFor();
        // The pane loads its page on first open; the picture shows the page, not its loading mark.
        await page.getByTestId("reset-store-button").waitFor();
        await screenshot(page, `settings-${size}-${theme}-${lang}`);
        await page.getByRole("navigation").getByRole("button").first().click();
        await page.getByRole("dialog").waitFor();
        await screenshot(page, `about-${size}-${theme}-${lang}`);
        await page.keyboard.press("Escape");
      }
      await context.close();
    });
  }
});
