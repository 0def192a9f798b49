// A party moving tables and two parties sharing a bill, in the real desktop shell against the real
// stack: the floor panel moves table 1's order to free table 2, merges table 3's order into it, and the
// merged bill is paid at the counter, which frees the table. A phone open at table 1's code follows the
// order to table 2, live, until the bill is paid; so does one open at table 3's code once its bill is
// merged there. Then the kitchen bumps table 4's round from another
// console and the floor shows it ready to serve until staff mark it served, and the order says so.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { launchBrowser, type Browser } from "../lib/browser";
import { artifacts, screenshot as pageScreenshot } from "../lib/console";
import { click, find, goTo, isShown, openConsoleInShell, recordToasts, screenshot, screenshotsInBothThemes, seeToast, signIn, toastShown, waitFor, waitForRoute } from "../lib/shellConsole";
import { readStack } from "../lib/stack";
import type { Session } from "../lib/webdriver";
import { call, createStore, findPlainItem, sql, stackEnv, submitDinerRound } from "../../../tools/bench-sync/harness.mjs";
import { DesktopHarness } from "./shellDesktop";

const harness = new DesktopHarness();
let session: Session;
let env: Record<string, string>;
let merchantId: string;
let storeToken: string;
let item: string;
let itemName: string;
let firstOrder: string;
let joinedOrder: string;
let browser: Browser;
let phone: Page;
let mergedPhone: Page;

async function capturePhone(name: string, page = phone) {
  for (const scheme of ["light", "dark"] as const) {
    await page.emulateMedia({ colorScheme: scheme });
    await pageScreenshot(page, `diner-${name}-${scheme}`);
  }
  await page.emulateMedia({ colorScheme: "light" });
}

/** A phone open at a table's code, its order shown and its live connection up. */
async function openPhone(number: string, shows: string) {
  const page = await (await browser.newPhoneContext("en-US")).newPage();
  await page.goto(`${readStack().backendUrl}/diner/t/${(await tableRow(number)).token}`);
  await page.getByText(shows).waitFor({ timeout: 30_000 });
  await page.waitForFunction(() => !document.body.textContent?.includes("Reconnecting"), undefined, { timeout: 15_000 });
  return page;
}

const tableRow = async (number: string) => {
  const [id, status, token, current] = (await sql(
    `SELECT id, status, qr_code_token, coalesce(current_session_id::text, '') FROM tables WHERE merchant_id = '${merchantId}' AND table_number = '${number}';`,
  )).trim().split("|");
  return { id: id!, status: status!, token: token!, session: current! };
};
const tile = (number: string, status?: string) => `[data-table-tile="${number}"]${status ? `[data-status="${status}"]` : ""}`;
const panel = (number: string) => `[data-floor-panel="${number}"]`;

beforeAll(async () => {
  env = stackEnv();
  const store = await createStore(env, "e2e-shell-table-moves");
  merchantId = store.merchantId;
  storeToken = store.token;
  const menu = (await call(env, "/db/v1/rpc/diner_get_table", { p_token: (await tableRow("1")).token })).menu;
  item = findPlainItem(menu);
  itemName = menu.items.find((i: { id: string }) => i.id === item).name;
  firstOrder = await submitDinerRound(env, (await tableRow("1")).token, item, 2);
  joinedOrder = await submitDinerRound(env, (await tableRow("3")).token, item, 1);
  expect(firstOrder && joinedOrder).toBeTruthy();
  // The parties' phones, still open at table 1's and table 3's codes, following their orders live.
  browser = await launchBrowser();
  phone = await openPhone("1", `2 × ${itemName}`);
  mergedPhone = await openPhone("3", `1 × ${itemName}`);
  process.env.VOREL_E2E_DESKTOP_LOG ??= join(artifacts, "shell-table-moves-desktop.log");
  mkdirSync(artifacts, { recursive: true });
  await harness.start();
  ({ session } = await openConsoleInShell(harness, readStack()));
  await signIn(session, store.email, store.password);
  await find(session, { testId: "merchant-layout" }, 30_000);
}, 180_000);

afterEach(async (context) => {
  if (context.task.result?.state === "fail" && session) {
    await screenshot(session, `shell-table-moves-failure-${context.task.name.replace(/\W+/g, "-").slice(0, 60)}`).catch(() => undefined);
  }
});

afterAll(async () => {
  await browser?.close();
  await session?.delete();
  await harness.stop();
});

describe("moving and merging tables in the shell", () => {
  it("moves table 1's party to free table 2, offering only free tables", async () => {
    await goTo(session, "/tables");
    await find(session, tile("1", "ACTIVE"), 20_000);
    await click(session, tile("1"));
    await find(session, `${panel("1")} [data-session-order] li`, 15_000);
    await click(session, `${panel("1")} [data-move-table]`);
    await find(session, "[data-transfer-dialog=move] [data-transfer-target]");
    const offered = await session.execute<string[]>(
      "return [...document.querySelectorAll('[data-transfer-target]')].map((b) => b.getAttribute('data-transfer-target'))",
    );
    expect(offered).toContain("2");
    expect(offered).not.toContain("3");
    await click(session, "[data-transfer-target='2']");
    await screenshotsInBothThemes(session, "shell-table-moves-dialog");
    await click(session, "[data-transfer-confirm]");
    expect(await seeToast(session, /Moved to|move/)).toBe("success: Moved to Table 2");

    await find(session, tile("1", "AVAILABLE"), 20_000);
    await find(session, tile("2", "ACTIVE"), 20_000);
    await find(session, `${panel("2")} [data-session-order] li`, 15_000);
    const [two, one] = [await tableRow("2"), await tableRow("1")];
    expect(one).toMatchObject({ status: "AVAILABLE", session: "" });
    expect(await sql(`SELECT table_id || ' ' || session_id FROM orders WHERE id = '${firstOrder}';`)).toBe(`${two.id} ${two.session}`);

    // The phone at table 1 learns the new table and keeps the order; it orders nothing from here.
    await phone.locator('[data-moved-to="2"]').waitFor({ timeout: 20_000 });
    await phone.getByText("Your party moved to table 2").waitFor();
    expect(await phone.getByText(`2 × ${itemName}`).count()).toBe(1);
    expect(await phone.getByRole("button", { name: /View cart/ }).count()).toBe(0);
    await capturePhone("table-moved");
  });

  it("merges table 3's order into table 2's bill and frees table 3", async () => {
    await click(session, `${panel("2")} [data-merge-table]`);
    await click(session, "[data-transfer-dialog=merge] [data-transfer-target='3']");
    await screenshotsInBothThemes(session, "shell-table-moves-merge-dialog");
    // The merged bill's renumbered rounds raise a new-round alert whose toast replaces this one at once.
    await recordToasts(session);
    await click(session, "[data-transfer-confirm]");
    await toastShown(session, "success: Table 3 merged into this bill");
    await find(session, tile("3", "AVAILABLE"), 20_000);
    await waitFor("the merged lines in the panel", async () =>
      (await session.execute<number>(`return document.querySelectorAll('${panel("2")} [data-session-order] li').length`)) >= 2 || undefined, 15_000);
    expect(await sql(`SELECT status FROM orders WHERE id = '${joinedOrder}';`)).toBe("CANCELLED");
    expect(await sql(`SELECT count(*) FROM order_items WHERE order_id = '${firstOrder}';`)).toBe("2");
    // Live on the phone that followed the party from table 1.
    await phone.getByText(`1 × ${itemName}`).waitFor({ timeout: 20_000 });

    // The phone at table 3 follows the merged bill at table 2, with no cart to order from here.
    await mergedPhone.locator('[data-moved-to="2"][data-merged]').waitFor({ timeout: 20_000 });
    await mergedPhone.getByText("Your order joined table 2's bill").waitFor();
    await mergedPhone.getByText(`2 × ${itemName}`).waitFor();
    expect(await mergedPhone.getByRole("button", { name: /View cart/ }).count()).toBe(0);
    await capturePhone("table-merged", mergedPhone);
    // A round sent from table 2's code reaches it live.
    expect(await submitDinerRound(env, (await tableRow("2")).token, item, 3)).toBe(firstOrder);
    await mergedPhone.getByText(`3 × ${itemName}`).waitFor({ timeout: 20_000 });
  });

  it("pays the merged bill at the counter, which frees table 2", async () => {
    const total = Number(await sql(`SELECT total_amount FROM orders WHERE id = '${firstOrder}';`));
    const { session: visit } = await tableRow("2");
    await click(session, { css: `${panel("2")} button`, text: "Pay Now", exact: true });
    await waitForRoute(session, `/checkout/${visit}`);
    await find(session, { css: "[data-testid=pay-button]", text: "Complete & Pay" }, 20_000);
    await click(session, "[data-testid=checkout-page] [data-method=CREDIT_CARD]");
    await click(session, "[data-testid=pay-button]");
    expect(await seeToast(session, /Payment (successful|failed)/)).toMatch(/^success: Payment successful/);
    expect(await sql(`SELECT paid || ' ' || amount_paid FROM orders WHERE id = '${firstOrder}';`)).toBe(`true ${total.toFixed(2)}`);
    await goTo(session, "/tables");
    await find(session, tile("2", "AVAILABLE"), 20_000);
    expect(await isShown(session, tile("2", "ACTIVE"))).toBe(false);
    // The visit is over: both phones show the merged bill as it ended.
    for (const page of [phone, mergedPhone]) {
      await page.getByText("This table's order has been closed").waitFor({ timeout: 20_000 });
      expect(await page.getByText(`3 × ${itemName}`).count()).toBe(1);
    }
    await capturePhone("table-merged-closed", mergedPhone);
  });

  it("shows a bumped round ready to serve on the floor, gently, until staff mark it served", async () => {
    const order = await submitDinerRound(env, (await tableRow("4")).token, item, 1);
    expect((await call(env, "/db/v1/rpc/update_order_status_safe", { p_order_id: order, p_status: "CONFIRMED" }, storeToken)).success).toBe(true);
    await find(session, tile("4", "ACTIVE"), 20_000);
    await click(session, tile("4"));
    await find(session, `${panel("4")} [data-session-order] li`, 15_000);
    // The kitchen screen of another console bumps the round.
    expect((await call(env, "/db/v1/rpc/bump_kitchen_round", { p_order_id: order, p_round: 1 }, storeToken)).success).toBe(true);
    expect(await seeToast(session, /ready to serve/)).toBe("info: Table 4: ready to serve");
    await find(session, `${tile("4")}[data-ready] [data-ready-marker]`, 20_000);
    await find(session, `${panel("4")} [data-ready-to-serve]`, 15_000);
    expect(await isShown(session, { testId: "alert-banner" })).toBe(false);
    await screenshotsInBothThemes(session, "shell-table-moves-ready");

    await click(session, `${panel("4")} [data-mark-served]`);
    expect(await seeToast(session, /served/i)).toBe("success: Marked as served");
    await waitFor("the ready marker to clear", async () => !(await isShown(session, `${tile("4")}[data-ready]`)) || undefined, 20_000);
    expect(await isShown(session, `${panel("4")} [data-ready-to-serve]`)).toBe(false);
    expect(await sql(`SELECT string_agg(DISTINCT preparation_status, ',') FROM order_items WHERE order_id = '${order}';`)).toBe("SERVED");

    // The order's round says it was served.
    await goTo(session, "/orders");
    await click(session, `[data-testid=orders-list] [data-order-id="${order}"]`, 20_000);
    await find(session, "[data-testid=order-detail-embedded] [data-round='1'] [data-round-state=served]", 15_000);
    await screenshotsInBothThemes(session, "shell-order-round-served");
  });
});
