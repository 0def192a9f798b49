// A new owner's first day in the real desktop shell, against the local stack: a Square import that keeps
// the template's dishes on the menu page, a currency and tax change that every page shows at once (and a
// second console live), and the header's Save that outlives another click on its settings entry.
import { execFileSync } from "node:child_process";
import { mkdirSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser, type Browser } from "../lib/browser";
import { artifacts, openConsole, signIn as signInBrowser, waitForLive as waitForBrowserLive } from "../lib/console";
import { bandedPicture } from "../lib/pictures";
import { click, find, goTo, isShown, openConsoleInShell, PASSWORD, reload, screenshot, seeToast, signIn, signOut, type, waitFor, waitForLive, waitForRoute } from "../lib/shellConsole";
import { readStack } from "../lib/stack";
import type { Session } from "../lib/webdriver";
import { call, createStore, findPlainItem, sql, stackEnv, submitDinerRound } from "../../../tools/bench-sync/harness.mjs";
import { DesktopHarness } from "./shellDesktop";

const harness = new DesktopHarness();
const downloads = join(harness.home, "downloads");
const logo = join(harness.home, "logo.png");
let session: Session;
let trace: string;
let browser: Browser;
let second: Page;
let store: { email: string; password: string; merchantId: string };

const liveItems = async () =>
  Number((await sql(`SELECT count(*) FROM items WHERE merchant_id = '${store.merchantId}' AND is_active AND deleted_at IS NULL;`)).trim());

async function choose(select: string, option: string): Promise<void> {
  await find(session, `#${select}`, 20_000);
  await session.execute("document.getElementById(arguments[0]).scrollIntoView({ block: 'start' })", select);
  await click(session, `#${select}`);
  await click(session, { css: "[role=option]", text: option, exact: true });
}

/** What the seller's browser does on the stand-in: allow access, and follow Square back to the backend. */
async function authoriseInBrowser(url: string): Promise<void> {
  const page = await (await fetch(url)).text();
  const allow = new URL(page.match(/id="allow" href="([^"]+)"/)![1]!.replaceAll("&amp;", "&").replaceAll("&#38;", "&"), url);
  const toBackend = (await fetch(allow, { redirect: "manual" })).headers.get("location")!;
  expect(await (await fetch(toBackend, { redirect: "manual" })).text()).toContain("Square is connected");
}

async function addFirstItemToCart(): Promise<void> {
  await click(session, { testId: "menu-item" }, 30_000);
  await waitFor("the cart line or the item's options", async () =>
    (await isShown(session, { testId: "cart-lines" })) || (await isShown(session, { testId: "customize-dialog" })) || undefined);
  if (await isShown(session, { testId: "customize-dialog" })) await click(session, { testId: "customize-add" });
  await find(session, { testId: "cart-lines" });
}

beforeAll(async () => {
  const stack = readStack();
  const env = stackEnv();
  store = await createStore(env, "e2e-first-day");
  // An order gives the dashboard an amount to show in the store's currency.
  const token = (await sql(`SELECT qr_code_token FROM tables WHERE merchant_id = '${store.merchantId}' AND is_active ORDER BY table_number LIMIT 1;`)).trim();
  await submitDinerRound(env, token, findPlainItem(await call(env, "/db/v1/rpc/diner_get_table", { p_token: token })), 1);
  // Downloads land where the desktop's user directories say, as for any desktop user.
  mkdirSync(join(harness.home, "config"), { recursive: true });
  mkdirSync(downloads, { recursive: true });
  writeFileSync(join(harness.home, "config", "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  bandedPicture(logo, 1200, 800);
  await harness.start();
  ({ session, trace } = await openConsoleInShell(harness, stack));
  await signIn(session, store.email, store.password);
  await find(session, { testId: "merchant-layout" }, 30_000);
  browser = await launchBrowser();
  ({ page: second } = await openConsole(browser.context, stack));
  await signInBrowser(second, store.email, store.password);
  await second.getByTestId("merchant-layout").waitFor({ timeout: 30_000 });
}, 180_000);

afterAll(async () => {
  await browser?.close();
  await session?.delete();
  await harness.stop();
});

describe("an owner's first day", () => {
  it("keeps every existing item on the menu page through a Square import", async () => {
    const before = await liveItems();
    await goTo(session, "/menu");
    await find(session, { text: `All Items(${before})`, exact: true }, 30_000);

    await goTo(session, "/square");
    await click(session, "[data-square-connect]", 20_000);
    const url = await waitFor("the authorisation address", () => harness.opened().find((u) => u.includes("/oauth2/authorize?")), 20_000);
    // Also shown, for a counter PC on which no browser opens.
    await find(session, "[data-square-address] [data-copy-square-address]");
    expect(await session.execute<string>("return document.querySelector('[data-square-address] input').value")).toBe(url);
    await authoriseInBrowser(url);
    await goTo(session, "/settings");
    await goTo(session, "/square");
    await click(session, "[data-square-import]", 20_000);
    expect(await seeToast(session, /Imported from Square|Import failed/, 60_000)).toMatch(/^success: /);

    const after = await liveItems();
    expect(after).toBeGreaterThan(before);
    await goTo(session, "/menu");
    await find(session, { text: `All Items(${after})`, exact: true }, 30_000);
  });

  it("shows a new currency and tax on the menu, cart and dashboard at once, here and on a second console", async () => {
    await waitForLive(session);
    await waitForBrowserLive(second);
    await second.goto(second.url().replace(/#.*$/, "#/menu"));
    await second.getByTestId("menu-item").first().waitFor({ timeout: 30_000 });
    await goTo(session, "/menu");
    await addFirstItemToCart();
    expect(await isShown(session, { testId: "cart-tax" })).toBe(false);

    await goTo(session, "/profile");
    await find(session, "[data-profile-page]", 20_000);
    await choose("currency", "Euro");
    await click(session, "[data-add-tax]");
    await type(session, "[data-tax-name]", "VAT");
    await type(session, "[data-tax-value]", "10");
    await click(session, "[data-profile-save]");
    expect(await seeToast(session, /Profile updated|Save failed/)).toBe("success: Profile updated!");

    await goTo(session, "/menu");
    await find(session, { css: "[data-testid=menu-item]", text: "€" });
    await find(session, { css: "[data-testid=cart-tax]", text: "VAT" });
    await find(session, { css: "[data-testid=cart-total]", text: "€" });
    await goTo(session, "/home");
    await find(session, { css: "[data-testid=home-page]", text: "€" }, 20_000);
    await second.getByTestId("menu-item").filter({ hasText: "€" }).first().waitFor({ timeout: 20_000 });
  });

  it("keeps the header's Save through further clicks on the open settings entry", async () => {
    await goTo(session, "/settings");
    await click(session, "[data-settings-entry=profile]");
    await find(session, "[data-profile-save]", 20_000);
    for (let i = 0; i < 3; i++) await click(session, "[data-settings-entry=profile]");
    await click(session, "[data-profile-save]");
    expect(await seeToast(session, /Profile updated|Save failed/)).toBe("success: Profile updated!");
  });

  it("saves every table's QR sheet in one small PDF with the store's name, logo and languages, and says where", async () => {
    await sql(`UPDATE merchants SET supported_languages = '["en-US", "fr-FR", "zh-CN"]' WHERE id = '${store.merchantId}';`);
    // Only this profile page on screen: the settings tab keeps the one embedded there by an earlier test.
    await reload(session);
    await goTo(session, "/profile");
    await find(session, "[data-profile-page]", 20_000);
    await session.sendKeys(await session.findElement("[data-image-input]"), logo);
    await find(session, "[data-crop-dialog] .ReactCrop__crop-selection", 30_000);
    await click(session, "[data-apply-crop]");
    expect(await seeToast(session, /uploaded|Upload failed/)).toBe("success: Logo uploaded!");
    await click(session, "[data-profile-save]");
    expect(await seeToast(session, /Profile updated|Save failed/)).toBe("success: Profile updated!");
    expect((await sql(`SELECT logo_url <> '' FROM merchants WHERE id = '${store.merchantId}';`)).trim()).toBe("t");

    for (const theme of ["light", "dark"]) {
      await session.execute("localStorage.setItem('theme', arguments[0])", theme);
      await reload(session);
      await goTo(session, "/table-manage");
      await find(session, { css: "[data-diner-address-warning]", text: "frontUrl" }, 20_000);
      await find(session, "[data-manage-card]", 20_000);
      await screenshot(session, `shell-table-manage-warning-${theme}`);
    }
    await session.execute("localStorage.setItem('theme', 'light')");
    await click(session, "[data-download-all-sheets]");
    const pdf = join(downloads, "Tables_QRCodes.pdf");
    expect(await seeToast(session, /Saved to|not saved|Failed/, 30_000)).toBe(`success: Saved to ${pdf}`);

    expect(statSync(pdf).size).toBeLessThan(100_000);
    const rendered = join(harness.home, "sheets");
    mkdirSync(rendered, { recursive: true });
    execFileSync("pdftoppm", ["-r", "72", "-png", pdf, join(rendered, "page")]);
    const pages = readdirSync(rendered).filter((f) => f.endsWith(".png")).sort();
    const codes = pages.map((page) => execFileSync("zbarimg", ["--raw", "-q", join(rendered, page)], { encoding: "utf8" }).trim());
    const tokens = (await sql(`SELECT qr_code_token FROM tables WHERE merchant_id = '${store.merchantId}' AND is_active AND deleted_at IS NULL;`)).split("\n").filter(Boolean);
    expect(codes.map((code) => code.slice(code.lastIndexOf("/") + 1)).sort()).toEqual(tokens.sort());
    const text = execFileSync("pdftotext", ["-layout", pdf, "-"], { encoding: "utf8" });
    for (const line of ["e2e-first-day bistro", "Scan to view menu and order", "Scannez pour voir le menu et commander"]) expect(text).toContain(line);
    // The logo and the Chinese call are pictures on every page.
    const images = execFileSync("pdfimages", ["-f", "1", "-l", "1", "-list", pdf], { encoding: "utf8" }).trim().split("\n").slice(2);
    expect(images.filter((line) => line.trim().split(/\s+/)[2] === "image")).toHaveLength(2);
    execFileSync("pdftoppm", ["-r", "100", "-png", "-f", "1", "-l", "1", "-singlefile", pdf, join(artifacts, "shell-qr-sheet")]);
  });

  it("fits every column of the floor into a 960 x 680 window, tables in counting order", async () => {
    await sql(`INSERT INTO tables (merchant_id, table_number, qr_code_token) VALUES ('${store.merchantId}', '10', 'VRfloor${Date.now() % 1_000_000}');`);
    await session.setWindowSize(960, 680);
    await reload(session);
    await goTo(session, "/tables");
    await find(session, "[data-table-tile='10']", 20_000);
    const layout = await session.execute<{ cutOff: number; order: string[] }>(`
      const view = document.querySelector("[data-floor]").parentElement.getBoundingClientRect();
      const tiles = [...document.querySelectorAll("[data-table-tile]")];
      return {
        cutOff: tiles.filter((t) => t.getBoundingClientRect().right > view.right).length,
        order: tiles.map((t) => t.dataset.tableTile),
      };`);
    expect(layout.cutOff).toBe(0);
    expect(layout.order.indexOf("10")).toBe(layout.order.indexOf("6") + 1);
    await screenshot(session, "shell-floor-960x680");
    await session.setWindowSize(1280, 800);
  });

  it("asks before the window of a console that receives orders closes, and stays open when told to", async () => {
    await goTo(session, "/home");
    await click(session, '[data-testid=merchant-layout] button[aria-label="Close"]');
    await find(session, { css: "[role=dialog]", text: "not heard" });
    await screenshot(session, "shell-close-confirm-light");
    await click(session, { css: "[role=dialog] button", text: "Keep open", exact: true });
    await waitFor("the question to close", async () => !(await isShown(session, "[role=dialog]")) || undefined);
    expect(harness.readTrace(trace).some((e) => e.event === "command set_close_guard")).toBe(true);

    // The desktop's own close button (the window manager's close request) asks the same.
    harness.closeFromDesktop();
    await find(session, { css: "[role=dialog]", text: "not heard" });
    await click(session, { css: "[role=dialog] button", text: "Keep open", exact: true });
    await waitFor("the question to close", async () => !(await isShown(session, "[role=dialog]")) || undefined);
    expect(harness.readTrace(trace).some((e) => e.event === "main-closed")).toBe(false);
    expect(await session.execute<boolean>("return !!document.querySelector('[data-testid=merchant-layout]')")).toBe(true);
  });

  it("offers every time zone in a searchable list", async () => {
    for (const theme of ["light", "dark"]) {
      await session.execute("localStorage.setItem('theme', arguments[0])", theme);
      await reload(session);
      await goTo(session, "/profile");
      await find(session, "[data-profile-page]", 20_000);
      await session.execute("document.getElementById('timezone').scrollIntoView({ block: 'center' })");
      await click(session, "#timezone");
      expect(await session.execute<number>("return document.querySelectorAll('[role=option]').length")).toBeGreaterThan(300);
      await type(session, "input[type=search]", "paris");
      await find(session, { css: "[role=option]", text: "Europe/Paris" });
      await screenshot(session, `shell-zone-picker-${theme}`);
      await session.sendKeys(await find(session, "input[type=search]"), "\uE007");
    }
    await session.execute("localStorage.setItem('theme', 'light')");
    await click(session, "[data-profile-save]");
    expect(await seeToast(session, /Profile updated|Save failed/)).toBe("success: Profile updated!");
    expect((await sql(`SELECT timezone FROM merchants WHERE id = '${store.merchantId}';`)).trim()).toBe("Europe/Paris");
  });

  it("starts an empty store registered in Europe with the euro, a European zone and French, and remembers the region", async () => {
    await signOut(session);
    await goTo(session, "/register");
    await click(session, "#region", 20_000);
    await click(session, { css: "[role=option]", text: "Europe" });
    const email = `e2e-europe-${Date.now()}@example.test`;
    await type(session, "#restaurant-name", "Bistrot Lumière");
    await type(session, "#email", email);
    await type(session, "#password", PASSWORD);
    await click(session, { css: "button", text: "Create account" });
    await waitForRoute(session, "/initialize", 30_000);
    for (const theme of ["dark", "light"]) {
      await session.execute("localStorage.setItem('theme', arguments[0])", theme);
      await reload(session);
      await click(session, { css: "[data-template-id]", text: "Start from an empty menu" }, 30_000);
      await screenshot(session, `shell-empty-store-start-${theme}`);
    }
    await click(session, { css: "button", text: "Start My Restaurant" });
    await find(session, { testId: "merchant-layout" }, 60_000);
    await goTo(session, "/menu");
    for (const theme of ["light", "dark"]) {
      await session.execute("localStorage.setItem('theme', arguments[0])", theme);
      await reload(session);
      await find(session, "[data-add-first-items]", 30_000);
      await screenshot(session, `shell-empty-menu-${theme}`);
    }
    await session.execute("localStorage.setItem('theme', 'light')");
    await click(session, "[data-add-first-items]");
    await waitForRoute(session, "/item-manage");
    await goTo(session, "/tables");
    await click(session, "[data-add-first-tables]", 20_000);
    await waitForRoute(session, "/table-manage");

    const store = (await sql(`SELECT m.currency_code || ' ' || m.timezone || ' ' || m.default_language_code FROM merchants m JOIN auth.users u ON u.merchant_id = m.id WHERE u.email = '${email}';`)).trim();
    expect(store).toMatch(/^EUR Europe\/\S+ fr-FR$/);
    expect((await sql(`SELECT count(*) FROM items i JOIN auth.users u ON u.merchant_id = i.merchant_id WHERE u.email = '${email}';`)).trim()).toBe("0");
    await signOut(session);
    await find(session, "#region", 20_000);
    expect(await session.execute<string>("return document.getElementById('region').textContent")).toContain("Europe");
  });

  it("opens again at the size and place the window had when it closed", async () => {
    await session.setWindowSize(1100, 720);
    await waitFor("the new size", async () => (await session.execute<number>("return window.innerWidth")) === 1100 || undefined);
    const before = await session.execute<{ x: number; y: number }>("return { x: window.screenX, y: window.screenY }");
    await session.executeAsync(`await window.__DESKTOP_SHELL__.invoke("close_window").catch(() => null);`).catch(() => undefined);
    await waitFor("the shell to close", () => harness.readTrace(trace).some((e) => e.event === "main-closed") || undefined, 20_000);
    await session.delete().catch(() => undefined);

    ({ session, trace } = await openConsoleInShell(harness, readStack()));
    const size = await session.execute<{ width: number; height: number; x: number; y: number }>(
      "return { width: window.innerWidth, height: window.innerHeight, x: window.screenX, y: window.screenY }");
    expect(size).toEqual({ width: 1100, height: 720, ...before });
  });
});
