// Every phone at a table on one live order (Chromium phones, 360×740, touch, against the local stack):
// phones that scanned a free table follow the round another phone sends, a phone that scans later
// sees the order and its total at once, a cancellation by staff shows on every phone, and the menu
// follows the store's changes while the page is open. Phones at one table also share one live cart.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { dinerTable, plainItemOf } from "../lib/dinerTable";
import { launchBrowser, type Browser } from "../lib/browser";
import { screenshot } from "../lib/console";
import { call, createStore, sql, stackEnv } from "../../../tools/bench-sync/harness.mjs";

let browser: Browser;
let env: Record<string, string>;
let store: { token: string; merchantId: string };
let tableId: string;
let tableLink: string;
let plainItem: string;

async function capture(page: Page, name: string) {
  for (const scheme of ["light", "dark"] as const) {
    await page.emulateMedia({ colorScheme: scheme });
    await screenshot(page, `diner-${name}-${scheme}`);
  }
  await page.emulateMedia({ colorScheme: "light" });
}

async function openPhone(link = tableLink): Promise<Page> {
  const page = await (await browser.newPhoneContext("en-US")).newPage();
  await page.goto(link);
  await page.getByRole("heading", { level: 1 }).waitFor({ timeout: 30_000 });
  // Following the table live: the gateway admitted this page.
  await page.waitForFunction(() => !document.body.textContent?.includes("Reconnecting"), undefined, { timeout: 15_000 });
  return page;
}

async function addItem(page: Page, name: string) {
  await page.locator(`[data-item="${name}"]`).tap();
  const sheet = page.getByRole("dialog");
  await sheet.getByTestId("add-to-cart").tap();
  await sheet.waitFor({ state: "detached" });
}

async function sendPlainItem(page: Page) {
  await addItem(page, plainItem);
  await page.getByRole("button", { name: "View cart · 1" }).tap();
  await page.getByRole("button", { name: "Send to kitchen" }).tap();
  await page.locator('[data-round="sent"]').waitFor({ timeout: 15_000 });
}

const total = (page: Page) => page.locator("dl div", { hasText: "Total" }).locator("dd").textContent();

beforeAll(async () => {
  env = stackEnv();
  store = await createStore(env, "e2e-diner-table");
  const table = await dinerTable(store.merchantId);
  tableId = table.id;
  tableLink = table.link;
  plainItem = await plainItemOf(env, table.token);
  browser = await launchBrowser();
}, 120_000);

afterAll(async () => {
  await browser?.close();
});

describe("the phones at one table", () => {
  let first: Page;
  let second: Page;

  it("follow the round another phone sent at a free table, and a later scan sees the order at once", async () => {
    first = await openPhone();
    second = await openPhone();
    await sendPlainItem(first);
    await second.getByTestId("order-status").getByText("Received").waitFor({ timeout: 5_000 });
    expect(await second.getByText(`1 × ${plainItem}`).count()).toBe(1);
    expect(await total(second)).toBe(await total(first));

    const late = await openPhone();
    expect(await late.getByTestId("order-status").getAttribute("data-status")).toBe("PENDING");
    expect(await total(late)).toBe(await total(first));
    await late.context().close();
  });

  it("show a cancelled line struck through, then the cancelled order with the store's message", async () => {
    await sendPlainItem(second);
    const orderId = (await sql(`SELECT id FROM orders WHERE table_id = '${tableId}' ORDER BY created_at DESC LIMIT 1;`)).trim();
    await call(env, "/db/v1/query", {
      op: "update", table: "order_items", values: { preparation_status: "CANCELLED" },
      where: [{ col: "order_id", op: "eq", value: orderId }, { col: "submission_round", op: "eq", value: 2 }],
    }, store.token);
    for (const phone of [first, second]) await phone.locator("[data-line-cancelled]").first().waitFor({ timeout: 5_000 });

    const cancelled = await call(env, "/db/v1/rpc/cancel_order", { p_order_id: orderId, p_reason: "Our fryer broke down, sorry" }, store.token);
    expect(cancelled.success).toBe(true);
    for (const phone of [first, second]) {
      const notice = phone.getByTestId("order-cancelled");
      await notice.waitFor({ timeout: 5_000 });
      expect(await notice.textContent()).toContain("Message from the restaurant: Our fryer broke down, sorry");
      expect(await phone.getByTestId("order-status").getAttribute("data-status")).toBe("CANCELLED");
    }
    await first.getByTestId("order-cancelled").scrollIntoViewIfNeeded();
    await capture(first, "order-cancelled");

    // The cancellation freed the table: both phones scan again, and the next round opens a new order.
    expect((await sql(`SELECT status || ' ' || (current_session_id IS NULL) FROM tables WHERE id = '${tableId}';`)).trim()).toBe("AVAILABLE true");
    for (const phone of [first, second]) await phone.context().close();
    first = await openPhone();
    second = await openPhone();
  });

  it("follow the store's menu live: a dish sold out turns unavailable, a new price shows, and the rest of the cart can go", async () => {
    const other = (await sql(`SELECT default_name FROM items i WHERE merchant_id = '${store.merchantId}' AND is_active AND is_available
      AND default_name <> '${plainItem.replace(/'/g, "''")}' AND NOT EXISTS (SELECT 1 FROM item_modifier_groups l WHERE l.item_id = i.id)
      ORDER BY default_name LIMIT 1;`)).trim();
    await addItem(first, plainItem);
    await addItem(first, other);
    await sql(`UPDATE items SET is_available = false WHERE merchant_id = '${store.merchantId}' AND default_name = '${other.replace(/'/g, "''")}';
               UPDATE items SET base_price = 7.25 WHERE merchant_id = '${store.merchantId}' AND default_name = '${plainItem.replace(/'/g, "''")}';`);
    const soldOut = first.locator(`[data-item="${other}"]`);
    await first.waitForFunction((name) => (document.querySelector(`[data-item="${name}"]`) as HTMLButtonElement | null)?.disabled, other, { timeout: 5_000 });
    expect(await soldOut.getByText("Sold out").count()).toBe(1);
    await first.locator(`[data-item="${plainItem}"]`).getByText("$7.25").waitFor({ timeout: 5_000 });

    await first.getByRole("button", { name: "View cart · 2" }).tap();
    const cart = first.getByRole("dialog");
    expect(await cart.getByTestId("cart-unavailable").textContent()).toContain(`No longer available: ${other}`);
    expect(await cart.getByTestId("cart-subtotal").textContent()).toBe("$7.25");
    await capture(first, "cart-sold-out");
    await cart.getByRole("button", { name: "Send the rest to the kitchen" }).tap();
    await first.locator('[data-round="sent"]').waitFor({ timeout: 15_000 });
    const lastRound = (await sql(`
      WITH o AS (SELECT id FROM orders WHERE table_id = '${tableId}' ORDER BY created_at DESC LIMIT 1)
      SELECT string_agg(item_name || ' ' || unit_price, ',') FROM order_items
       WHERE order_id = (SELECT id FROM o)
         AND submission_round = (SELECT max(submission_round) FROM order_items WHERE order_id = (SELECT id FROM o));`)).trim();
    expect(lastRound).toBe(`${plainItem} 7.25`);
    expect(await first.getByRole("button", { name: "Sent to the kitchen" }).isDisabled()).toBe(true);
  });

  it("follow each round's progress live, from received to completed", async () => {
    const orderId = (await sql(`SELECT id FROM orders WHERE table_id = '${tableId}' ORDER BY created_at DESC LIMIT 1;`)).trim();
    const stage = (page: Page, round: number, name: string) =>
      page.locator(`[data-round-number="${round}"] [data-round-stage="${name}"]`).waitFor({ timeout: 5_000 });
    const rpc = async (name: string, args: Record<string, unknown>) => {
      const answer = await call(env, `/db/v1/rpc/${name}`, args, store.token);
      expect(answer.success, JSON.stringify(answer)).toBe(true);
    };
    await stage(second, 1, "received");
    await rpc("update_order_status_safe", { p_order_id: orderId, p_status: "CONFIRMED" });
    await stage(second, 1, "confirmed");

    await sendPlainItem(second);
    await stage(first, 2, "received");
    await stage(first, 1, "confirmed");
    await call(env, "/db/v1/query", {
      op: "update", table: "order_items", values: { preparation_status: "PREPARING" },
      where: [{ col: "order_id", op: "eq", value: orderId }, { col: "submission_round", op: "eq", value: 1 }],
    }, store.token);
    await stage(first, 1, "preparing");
    await rpc("update_order_status_safe", { p_order_id: orderId, p_status: "CONFIRMED" });
    await rpc("bump_kitchen_round", { p_order_id: orderId, p_round: 1 });
    await stage(first, 1, "ready");
    await stage(first, 2, "confirmed");
    await first.locator('[data-round-number="1"]').scrollIntoViewIfNeeded();
    await capture(first, "order-progress");

    await rpc("update_order_status_safe", { p_order_id: orderId, p_status: "COMPLETED" });
    for (const round of [1, 2]) await stage(second, round, "completed");
  });
});

describe("the table's shared cart", () => {
  it("is one live cart across two phones: each sees the other's lines with their adder, and one send empties both", async () => {
    const { id: table, link } = await dinerTable(store.merchantId, 1);
    const other = (await sql(`SELECT default_name FROM items i WHERE merchant_id = '${store.merchantId}' AND is_active AND is_available
      AND default_name <> '${plainItem.replace(/'/g, "''")}' AND NOT EXISTS (SELECT 1 FROM item_modifier_groups l WHERE l.item_id = i.id)
      ORDER BY default_name LIMIT 1;`)).trim();
    const a = await openPhone(link);
    const b = await openPhone(link);
    const adders = (page: Page) => page.getByRole("dialog").getByTestId("line-adder").allTextContents();

    await addItem(a, plainItem);
    await b.getByRole("button", { name: "View cart · 1" }).tap();
    await b.getByRole("dialog").getByText(plainItem).waitFor({ timeout: 5_000 });
    expect(await adders(b)).toEqual(["Phone 1"]);
    await b.getByRole("button", { name: "Close" }).tap();

    await addItem(b, other);
    await a.getByRole("button", { name: "View cart · 2" }).tap();
    await a.getByRole("dialog").getByText(other).waitFor({ timeout: 5_000 });
    expect(await adders(a)).toEqual(["You", "Phone 2"]);
    await capture(a, "shared-cart");

    await b.getByRole("button", { name: "View cart · 2" }).tap();
    expect(await adders(b)).toEqual(["Phone 1", "You"]);
    await b.getByRole("button", { name: "Send to kitchen" }).tap();
    await b.locator('[data-round="sent"]').waitFor({ timeout: 15_000 });
    await a.getByRole("dialog").getByText("Your cart is empty.").waitFor({ timeout: 5_000 });
    await a.getByRole("button", { name: "Close" }).tap();
    await a.getByRole("button", { name: "View cart · 0" }).waitFor({ timeout: 5_000 });
    expect(await b.getByRole("button", { name: "Sent to the kitchen" }).isDisabled()).toBe(true);
    for (const phone of [a, b]) {
      await phone.getByText(`1 × ${other}`).waitFor({ timeout: 5_000 });
      expect(await phone.getByText(`1 × ${plainItem}`).count()).toBe(1);
    }
    const rounds = (await sql(`SELECT count(DISTINCT (i.order_id, i.submission_round)) || '|' || string_agg(i.item_name, ',' ORDER BY i.item_name COLLATE "C")
      FROM order_items i JOIN orders o ON o.id = i.order_id WHERE o.table_id = '${table}';`)).trim();
    expect(rounds).toBe(`1|${[plainItem, other].sort().join(",")}`);
    for (const phone of [a, b]) await phone.context().close();
  });
});

describe("the page's later parts", () => {
  it("leave the menu usable when they cannot be fetched, and open the chosen dish once they can", async () => {
    const context = await browser.newPhoneContext("en-US");
    const assets = "**/diner/assets/**";
    await context.route(assets, (route) => route.abort("internetdisconnected"));
    const page = await context.newPage();
    await page.goto(tableLink);
    await page.locator(`[data-item="${plainItem}"]`).tap();
    const pending = page.getByTestId("part-pending");
    await pending.getByText("We can't reach the restaurant right now", { exact: false }).waitFor({ timeout: 10_000 });
    expect(await page.getByRole("heading", { level: 1 }).isVisible()).toBe(true);
    await capture(page, "later-parts-unreachable");

    await context.unroute(assets);
    await pending.getByRole("button", { name: "Try again" }).tap();
    await page.getByRole("dialog").getByTestId("add-to-cart").waitFor({ timeout: 10_000 });
    expect(await pending.count()).toBe(0);
    await context.close();
  });
});
