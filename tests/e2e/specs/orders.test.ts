// Orders and service calls in the console (Chromium against the local stack): a diner's order arriving
// live on every order page, confirmed with its kitchen ticket, re-opened by a second round, confirmed
// offline printing only the new round, and a call for help; every page is captured in both themes.
// The page gets a stand-in for the desktop shell's bridge that records the print commands it is sent.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { launchBrowser, type Browser } from "../lib/browser";
import { openConsole, screenshot, signIn, waitForLive } from "../lib/console";
import { readStack } from "../lib/stack";
import { call, createStore, findPlainItem, sql, stackEnv, submitDinerRound } from "../../../tools/bench-sync/harness.mjs";

interface Store {
  email: string;
  password: string;
  merchantId: string;
  token: string;
}

let browser: Browser;
let env: Record<string, string>;
let store: Store;
let page: Page;
let tableToken: string;
let itemId: string;

const submitRound = (quantity: number): Promise<string> => submitDinerRound(env, tableToken, itemId, quantity);

const serverStatus = (orderId: string): Promise<string> => sql(`SELECT status FROM orders WHERE id = '${orderId}';`).then((s: string) => s.trim());

const go = async (route: string, testId: string) => {
  await page.goto(page.url().replace(/#.*$/, `#${route}`));
  await page.getByTestId(testId).waitFor();
};

/** The kept-alive tabs stay in the page while hidden: look only inside the page on screen. */
const onScreen = (testId: string) => page.getByTestId(testId);

const tickets = () => page.evaluate(() => (window as unknown as { tickets: string[] }).tickets);

const played = () => page.evaluate(() => (window as unknown as { playedSounds?: string[] }).playedSounds ?? []);

beforeAll(async () => {
  env = stackEnv();
  store = await createStore(env, "e2e-orders");
  const [token] = (await sql(`SELECT qr_code_token FROM tables WHERE merchant_id = '${store.merchantId}' AND is_active ORDER BY table_number LIMIT 1;`)).split("\n");
  tableToken = token!.trim();
  itemId = findPlainItem(await call(env, "/db/v1/rpc/diner_get_table", { p_token: tableToken }));
  await sql(`INSERT INTO printers (merchant_id, name, location, connection_type, ip_address, port, is_auto_print)
             VALUES ('${store.merchantId}', 'Kitchen', 'KITCHEN', 'NETWORK', '127.0.0.1', '9100', true);`);
  browser = await launchBrowser();
  const context = await browser.newContext();
  // Records what the console plays, so the alert sound can be checked without speakers.
  await context.addInitScript(() => {
    const w = window as unknown as { playedSounds: string[] };
    w.playedSounds = [];
    const shell = window as unknown as { tickets: string[]; __DESKTOP_SHELL__: { invoke(command: string, args?: { content?: string }): Promise<unknown> } };
    shell.tickets = [];
    shell.__DESKTOP_SHELL__ = {
      invoke: async (command, args) => {
        if (command === "print_to_network") shell.tickets.push(String(args?.content ?? ""));
        return null;
      },
    };
    HTMLMediaElement.prototype.play = function play(this: HTMLMediaElement) {
      w.playedSounds.push(this.currentSrc || this.src);
      return Promise.resolve();
    };
  });
  ({ page } = await openConsole(context, readStack()));
  await signIn(page, store.email, store.password);
  await page.getByTestId("merchant-layout").waitFor({ timeout: 30_000 });
  await go("/home", "home-page");
  await waitForLive(page);
}, 120_000);

afterAll(async () => {
  await browser?.close();
});

describe("a service shift", () => {
  let orderId: string;

  it("shows a diner's order live with its alert on the dashboard, the list and the board", async () => {
    orderId = await submitRound(2);
    await page.getByRole("alert").filter({ hasText: "New order received!" }).waitFor({ timeout: 15_000 });
    expect((await played()).some((src) => src.includes("new_order"))).toBe(true);

    await onScreen("home-page").locator(`[data-order-id="${orderId}"]`).getByText("PENDING").waitFor();
    await go("/orders", "orders-page");
    await page.locator(`[data-testid=orders-list] [data-order-id="${orderId}"]`).getByText("PENDING").waitFor();
    await go("/orders/kanban", "kanban-board");
    await page.locator(`[data-column=pending] [data-order-id="${orderId}"]`).waitFor();
  });

  it("confirms from the order page with a kitchen ticket of round 1, and a new round brings the order back to PENDING", async () => {
    await go("/orders", "orders-page");
    await page.locator(`[data-testid=orders-list] [data-order-id="${orderId}"]`).click();
    const detail = page.getByTestId("order-detail-embedded");
    await detail.locator("[data-round]").first().waitFor();
    await detail.getByRole("button", { name: "Confirm" }).click();
    await page.getByRole("alert").filter({ hasText: "Order marked as CONFIRMED" }).waitFor();
    await expect.poll(() => serverStatus(orderId), { timeout: 15_000 }).toBe("CONFIRMED");
    await page.locator(`[data-testid=orders-list] [data-order-id="${orderId}"]`).getByText("CONFIRMED").waitFor();
    await expect.poll(() => tickets().then((t) => t.length), { timeout: 15_000 }).toBe(1);
    expect((await tickets())[0]).toContain("[ ROUND 1 ]");

    await submitRound(3);
    await page.locator(`[data-testid=orders-list] [data-order-id="${orderId}"]`).getByText("PENDING").waitFor({ timeout: 15_000 });
    await page.locator(`[data-testid=orders-list] [data-order-id="${orderId}"]`).click();
    await expect.poll(() => page.getByTestId("order-detail-embedded").locator("[data-round]").count()).toBe(2);
    expect(await page.getByTestId("order-detail-embedded").locator("[data-round]").first().getAttribute("data-round")).toBe("2");
  });

  it("confirms offline at once, prints only round 2, and reaches the server when the connection returns", async () => {
    await go("/home", "home-page");
    const card = onScreen("home-page").locator(`[data-order-id="${orderId}"]`);
    await card.getByText("PENDING").waitFor();
    await page.context().setOffline(true);
    await card.getByRole("button", { name: "Confirm" }).click();
    await card.getByText("CONFIRMED").waitFor();
    expect(await serverStatus(orderId)).toBe("PENDING");
    await expect.poll(() => tickets().then((t) => t.length), { timeout: 15_000 }).toBe(2);
    const second = (await tickets())[1]!;
    expect(second).toContain("[ ROUND 2 ]");
    expect(second).not.toContain("[ ROUND 1 ]");
    await page.context().setOffline(false);
    await expect.poll(() => serverStatus(orderId), { timeout: 20_000 }).toBe("CONFIRMED");
  });

  it("lists a call for help as urgent, first and with its sound", async () => {
    // The test before took the network away; the calls must meet a live connection, as in service.
    await waitForLive(page);
    await go("/services", "services-page");
    const before = (await played()).length;
    await call(env, "/db/v1/rpc/diner_call_staff", { p_token: tableToken, p_request_type: "water" });
    await call(env, "/db/v1/rpc/diner_call_staff", { p_token: tableToken, p_request_type: "assistance" });
    const cards = onScreen("services-page").locator("[data-request-id]");
    await expect.poll(() => cards.count(), { timeout: 15_000 }).toBe(2);
    await cards.first().getByText("URGENT").waitFor();
    expect(await cards.first().getAttribute("data-urgent")).not.toBeNull();
    await cards.nth(1).getByText("Water").waitFor();
    await expect.poll(async () => (await played()).length).toBeGreaterThan(before);
  });
});

describe("screens for review", () => {
  it("captures every order page in both themes at both window sizes", async () => {
    await call(env, "/db/v1/rpc/diner_call_staff", { p_token: tableToken, p_request_type: "bill" });
    const pages: [string, string, (() => Promise<void>)?][] = [
      ["/home", "home-page", () => onScreen("home-page").locator("[data-request-id]").first().waitFor()],
      ["/orders", "orders-page", () => page.locator("[data-testid=orders-list] [data-order-id]").first().click()],
      ["/orders/kanban", "kanban-board"],
      ["/services", "services-page"],
    ];
    for (const size of [{ width: 1200, height: 800 }, { width: 960, height: 680 }]) {
      await page.setViewportSize(size);
      for (const theme of ["light", "dark"]) {
        await page.evaluate((t) => localStorage.setItem("theme", t), theme);
        await page.reload();
        await page.getByTestId("merchant-layout").waitFor();
        for (const [route, testId, prepare] of pages) {
          await go(route, testId);
          await prepare?.();
          await screenshot(page, `orders${route.replace(/\//g, "-")}-${size.width}x${size.height}-${theme}`);
        }
        await go("/orders/kanban", "kanban-board");
        await page.locator("[data-column] [data-order-id]").first().click();
        await page.getByRole("dialog").getByText("Order Details").waitFor();
        await screenshot(page, `orders-detail-modal-${size.width}x${size.height}-${theme}`);
        await page.keyboard.press("Escape");
      }
    }
  }, 180_000);
});
