// Diners' writes over a network that loses answers (Chromium phone, 360×740, touch, against the local
// stack): each round, cart line and call reaches the server once, however often the page has to ask
// again, and a reload keeps the cart and the question of whether the last round got through.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page, Route } from "playwright-core";
import { dinerTable, plainItemOf } from "../lib/dinerTable";
import { launchBrowser, type Browser } from "../lib/browser";
import { screenshot } from "../lib/console";
import { call, createStore, sql, stackEnv } from "../../../tools/bench-sync/harness.mjs";

let browser: Browser;
let tableId: string;
let tableLink: string;
let plainItem: string;
let staffToken: string;

/** Both themes of the phone's current screen. */
async function capture(page: Page, name: string) {
  for (const scheme of ["light", "dark"] as const) {
    await page.emulateMedia({ colorScheme: scheme });
    await screenshot(page, `diner-${name}-${scheme}`);
  }
  await page.emulateMedia({ colorScheme: "light" });
}

async function openPhone(): Promise<Page> {
  const page = await (await browser.newPhoneContext("en-US")).newPage();
  await page.goto(tableLink);
  await page.getByRole("heading", { level: 1 }).waitFor({ timeout: 30_000 });
  return page;
}

async function addPlainItem(page: Page) {
  await page.locator(`[data-item="${plainItem}"]`).tap();
  const sheet = page.getByRole("dialog");
  await sheet.getByTestId("add-to-cart").tap();
  await sheet.waitFor({ state: "detached" });
}

/** Rounds and calls the table has stored. */
const stored = async () => {
  const [rounds, calls] = (await sql(`
    SELECT (SELECT count(DISTINCT (i.order_id, i.submission_round)) FROM order_items i JOIN orders o ON o.id = i.order_id
             WHERE o.table_id = '${tableId}') || '|' ||
           (SELECT count(*) FROM service_requests WHERE table_id = '${tableId}');`)).trim().split("|");
  return { rounds: Number(rounds), calls: Number(calls) };
};

/**
 * Lets each request through to the backend but, while `losing` says so, drops its answer on the way
 * back, as a failing network or a killed server behind a proxy does. Records each attempt's key.
 */
function loseAnswers(page: Page, procedure: string, losing: () => boolean) {
  const keys: string[] = [];
  void page.route(`**/db/v1/rpc/${procedure}`, async (route: Route) => {
    keys.push(route.request().headers()["idempotency-key"] ?? "");
    if (!losing()) return route.continue();
    await route.fetch();
    await route.abort("connectionreset");
  });
  return keys;
}

const roundState = (page: Page, state: string) => page.locator(`[data-round="${state}"]`).waitFor({ timeout: 30_000 });

beforeAll(async () => {
  const env = stackEnv();
  const store = await createStore(env, "e2e-diner-rounds");
  staffToken = store.token;
  const table = await dinerTable(store.merchantId);
  tableId = table.id;
  tableLink = table.link;
  plainItem = await plainItemOf(env, table.token);
  browser = await launchBrowser();
}, 120_000);

afterAll(async () => {
  await browser?.close();
});

describe("a diner's writes over a network that loses answers", () => {
  it("stores a round once when the answer of its first send is lost, and ends showing it sent", async () => {
    const phone = await openPhone();
    let dropped = 0;
    const keys = loseAnswers(phone, "diner_send_cart", () => dropped++ === 0);
    await addPlainItem(phone);
    await phone.getByRole("button", { name: "View cart · 1" }).tap();
    await phone.getByRole("button", { name: "Send to kitchen" }).tap();
    await roundState(phone, "sent");
    await phone.getByTestId("order-status").getByText("Received").waitFor();
    expect(await phone.getByText(/Not sent/).count()).toBe(0);
    expect(keys.length).toBeGreaterThanOrEqual(2);
    expect(new Set(keys).size, "every attempt carried the key made when the diner pressed send").toBe(1);
    expect(keys[0]).toMatch(/^[0-9a-f]{32}$/);
    expect((await stored()).rounds).toBe(1);
    await phone.context().close();
  });

  it("keeps checking through a reload, and the round still reaches the kitchen once", async () => {
    const before = await stored();
    const phone = await openPhone();
    let losing = true;
    const keys = loseAnswers(phone, "diner_send_cart", () => losing);
    await addPlainItem(phone);
    await phone.getByRole("button", { name: "View cart · 1" }).tap();
    await phone.getByRole("button", { name: "Send to kitchen" }).tap();
    await phone.getByText("The answer did not arrive.", { exact: false }).waitFor({ timeout: 15_000 });
    expect(await phone.getByRole("dialog").getByRole("button", { name: "Checking your round…" }).isDisabled(), "no second send is offered").toBe(true);
    await capture(phone, "round-checking");

    await phone.reload();
    await roundState(phone, "checking");
    expect((await stored()).rounds).toBe(before.rounds + 1);
    losing = false;
    await roundState(phone, "sent");
    expect(await phone.getByRole("button", { name: "Sent to the kitchen" }).isDisabled(), "the emptied cart does not open").toBe(true);
    expect(new Set(keys).size).toBe(1);
    expect((await stored()).rounds).toBe(before.rounds + 1);
    await phone.context().close();
  });

  it("adds a line to the table's cart once when the answer of its first add is lost", async () => {
    const phone = await openPhone();
    let dropped = 0;
    const keys = loseAnswers(phone, "diner_cart_add", () => dropped++ === 0);
    await addPlainItem(phone);
    await expect.poll(() => keys.length, { timeout: 15_000 }).toBeGreaterThanOrEqual(2);
    await phone.getByRole("button", { name: "View cart · 1" }).tap();
    expect(new Set(keys).size, "the retry carried the same key").toBe(1);
    // A second add of the same line by the same phone would have made its quantity 2.
    expect((await sql(`SELECT string_agg(l.quantity::text, ',') FROM private.cart_lines l
      JOIN tables t ON t.current_session_id = l.session_id WHERE t.id = '${tableId}';`)).trim()).toBe("1");
    await phone.getByRole("button", { name: "One less" }).tap();
    await phone.getByText("Your cart is empty.").waitFor({ timeout: 5_000 });
    await phone.context().close();
  });

  it("delivers a call for staff once when its first answer is lost", async () => {
    const before = await stored();
    const phone = await openPhone();
    let dropped = 0;
    const keys = loseAnswers(phone, "diner_call_staff", () => dropped++ === 0);
    await phone.getByRole("button", { name: "Call staff" }).tap();
    await phone.getByRole("button", { name: /Request bill/ }).tap();
    await phone.getByText("Staff are on their way").waitFor({ timeout: 15_000 });
    expect(new Set(keys).size).toBe(1);
    expect(keys.length).toBeGreaterThanOrEqual(2);
    expect((await stored()).calls).toBe(before.calls + 1);
    await phone.context().close();
  });
});

describe("a round left unanswered when staff closed the table", () => {
  it("goes no further, and the next scan starts afresh", async () => {
    const phone = await openPhone();
    void phone.route("**/db/v1/rpc/diner_send_cart", (route: Route) => route.abort("connectionreset"));
    await addPlainItem(phone);
    await phone.getByRole("button", { name: "View cart · 1" }).tap();
    await phone.getByRole("button", { name: "Send to kitchen" }).tap();
    await roundState(phone, "checking");
    const before = await stored();
    const reset = await call(stackEnv(), "/db/v1/rpc/reset_table_full", { p_table_id: tableId }, staffToken);
    expect(reset.success).toBe(true);
    await phone.getByText("This table's order has been closed").waitFor({ timeout: 15_000 });

    await phone.unrouteAll();
    await phone.goto(tableLink);
    await phone.getByRole("heading", { level: 1 }).waitFor();
    await phone.getByRole("button", { name: "View cart · 0" }).waitFor();
    expect(await phone.getByText("This table's order has been closed").count()).toBe(0);
    expect(await phone.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("vorel.diner.writes.")))).toEqual([]);
    expect((await stored()).rounds).toBe(before.rounds);
    await phone.context().close();
  });
});

describe("the cart on the phone", () => {
  it("survives a reload of the same session, and a second tap on send sends nothing more", async () => {
    const before = await stored();
    const phone = await openPhone();
    await addPlainItem(phone);
    await addPlainItem(phone);
    await phone.reload();
    await phone.getByRole("button", { name: "View cart · 2" }).tap();
    const send = phone.getByRole("button", { name: "Send to kitchen" });
    // Two taps within one frame, faster than any re-render.
    await send.evaluate((button: HTMLButtonElement) => {
      button.click();
      button.click();
    });
    await roundState(phone, "sent");
    expect(await phone.getByRole("dialog").count(), "the cart closed after its round was stored").toBe(0);
    expect((await stored()).rounds).toBe(before.rounds + 1);
    await phone.reload();
    await phone.getByRole("button", { name: "View cart · 0" }).waitFor();
    await phone.context().close();
  });
});
