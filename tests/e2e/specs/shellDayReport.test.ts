// Closing the day and the kitchen's screen, in the real desktop shell with a Chromium console of the
// same store beside it: the end-of-day report after three paid orders shows their sums, prints on the
// front desk's printer (the fake printer) and exports as CSV; a round bumped on the shell's kitchen
// display leaves the other console's kitchen display live.
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser, type Browser } from "../lib/browser";
import { artifacts, openConsole, screenshot as browserScreenshot, signIn as browserSignIn, waitForLive as browserLive } from "../lib/console";
import { FakePrinter } from "../lib/printerRig";
import { click, find, goTo, openConsoleInShell, reload, screenshot, seeToast, signIn, waitFor, waitForLive } from "../lib/shellConsole";
import { readStack } from "../lib/stack";
import type { Session } from "../lib/webdriver";
import { call, createStore, findPlainItem, sql, stackEnv, submitDinerRound } from "../../../tools/bench-sync/harness.mjs";
import { DesktopHarness } from "./shellDesktop";

const harness = new DesktopHarness();
const printer = new FakePrinter();
let browser: Browser;
let page: Page;
let session: Session;
let store: { email: string; password: string; merchantId: string; token: string };
let env: Record<string, string>;
let tokens: string[] = [];
let itemId = "";
const paid: string[] = [];
const kitchen: string[] = [];

const rpc = async (name: string, args: object) => {
  const answer = await call(env, `/db/v1/rpc/${name}`, args, store.token);
  if (!answer?.success) throw new Error(`${name}: ${JSON.stringify(answer)}`);
  return answer;
};
const text = (css: string) => session.execute<string>("return document.querySelector(arguments[0])?.textContent ?? ''", css);
const money = (amount: string) => `$${Number(amount).toFixed(2)}`;

beforeAll(async () => {
  env = stackEnv();
  store = await createStore(env, "e2e-day-report");
  tokens = (await sql(`SELECT qr_code_token FROM tables WHERE merchant_id = '${store.merchantId}' AND is_active ORDER BY table_number;`))
    .split("\n").map((t) => t.trim());
  itemId = findPlainItem(await call(env, "/db/v1/rpc/diner_get_table", { p_token: tokens[0] }));
  await sql(`UPDATE merchants SET taxes = '[{"name":"VAT","type":"PERCENTAGE","value":10}]' WHERE id = '${store.merchantId}';`);
  // Three orders paid three ways, with a discount and tips, before anyone signs in.
  const payments = [["CASH", 0, 1.5], ["CREDIT_CARD", 0.25, 0], ["QR_PAY", 0, 2]] as const;
  for (const [i, [method, discount, tip]] of payments.entries()) {
    const id = await submitDinerRound(env, tokens[i]!, itemId, i + 1);
    await rpc("update_order_status_safe", { p_order_id: id, p_status: "CONFIRMED" });
    await rpc("process_order_payment", { p_order_id: id, p_method: method, p_discount: discount, p_tip: tip });
    paid.push(id);
  }
  // The second kitchen order has waited long enough to show late.
  for (const [i, waited] of [[3, 0], [4, 14]] as const) {
    const id = await submitDinerRound(env, tokens[i]!, itemId, 2);
    await sql(`UPDATE order_items SET submitted_at = now() - interval '${waited} minutes' WHERE order_id = '${id}';`);
    await rpc("update_order_status_safe", { p_order_id: id, p_status: "CONFIRMED" });
    kitchen.push(id);
  }

  await printer.start();
  await sql(`INSERT INTO printers (merchant_id, name, location, connection_type, ip_address, port, is_auto_print, is_active)
             VALUES ('${store.merchantId}', 'Front Desk', 'FRONT', 'NETWORK', '127.0.0.1', '${printer.port}', false, true);`);

  const stack = readStack();
  await harness.start();
  ({ session } = await openConsoleInShell(harness, stack));
  await signIn(session, store.email, store.password);
  await find(session, { testId: "merchant-layout" }, 30_000);
  await waitForLive(session);

  browser = await launchBrowser();
  ({ page } = await openConsole(await browser.newContext(), stack));
  await browserSignIn(page, store.email, store.password);
  await page.getByTestId("merchant-layout").waitFor({ timeout: 30_000 });
  await browserLive(page);
}, 240_000);

afterAll(async () => {
  await browser?.close();
  await session?.delete();
  await harness.stop();
  await printer.stop();
});

describe("end of day report", () => {
  it("shows the three paid orders' sums, prints them on the front printer and exports them as CSV", async () => {
    const ids = paid.map((id) => `'${id}'`).join(",");
    const [netSales, discounts, taxes, tips, collected] = (await sql(
      `SELECT sum(share_base), sum(discount), sum(tax_amount), sum(tip), sum(amount + tip) FROM payments WHERE order_id IN (${ids});`,
    )).split("|");
    expect(Number(discounts)).toBe(0.25);
    expect(Number(tips)).toBe(3.5);

    await goTo(session, "/day-report");
    await find(session, "[data-testid=day-report-page][data-loaded]", 20_000);
    expect(await text("[data-testid=report-net-sales]")).toBe(money(netSales!));
    expect(await text("[data-testid=report-collected]")).toBe(money(collected!));
    expect(await text("[data-testid=report-discounts]")).toBe(`-${money(discounts!)}`);
    expect(await text("[data-testid=report-taxes]")).toBe(money(taxes!));
    expect(await text("[data-testid=report-tips]")).toBe(money(tips!));
    expect(await text("[data-testid=report-orders]")).toBe("5");
    expect(await session.execute<number>("return document.querySelectorAll('[data-testid=hourly-chart] rect[data-hour]').length")).toBeGreaterThan(0);

    await click(session, "[data-testid=report-print]");
    expect(await seeToast(session, /Report printed|Printing on/)).toBe("success: Report printed on Front Desk");
    const job = (await printer.waitForJob(1)).toString("utf8");
    expect(job).toContain("END OF DAY REPORT");
    expect(job).toMatch(new RegExp(`COLLECTED +\\${money(collected!)}\\n`));
    mkdirSync(artifacts, { recursive: true });
    expect(printer.render(1, join(artifacts, "shell-day-report-ticket.png"))).toContain("END OF DAY REPORT");

    await page.goto(page.url().replace(/#.*$/, "#/day-report"));
    await page.locator("[data-testid=day-report-page][data-loaded]").waitFor({ timeout: 20_000 });
    const [download] = await Promise.all([page.waitForEvent("download"), page.getByTestId("report-csv").click()]);
    const csv = readFileSync((await download.path())!, "utf8");
    expect(csv).toContain(`summary,collected,,${Number(collected).toFixed(2)},`);
    expect(csv).toContain(`summary,net_sales,3,${Number(netSales).toFixed(2)},`);
  }, 120_000);
});

describe("kitchen display", () => {
  it("bumps a round on the shell and the other console's kitchen display drops it live", async () => {
    const first = `[data-ticket="${kitchen[0]}:1"]`;
    await goTo(session, "/kitchen");
    await page.goto(page.url().replace(/#.*$/, "#/kitchen"));
    await find(session, first, 20_000);
    await page.locator(first).waitFor({ timeout: 20_000 });
    expect(await page.locator("[data-ticket]").count()).toBe(2);

    await click(session, `[data-bump="${kitchen[0]}:1"]`);
    await page.locator(first).waitFor({ state: "detached", timeout: 20_000 });
    await page.locator(`[data-ticket="${kitchen[1]}:1"]`).waitFor();
    await waitFor("the shell to drop the ticket", async () => (await text(first)) === "" || undefined, 20_000);
    expect(await sql(`SELECT string_agg(DISTINCT preparation_status, ',') FROM order_items WHERE order_id = '${kitchen[0]}';`)).toBe("READY");
  }, 90_000);
});

describe("screens for review", () => {
  it("captures the day report with its chart and the kitchen display in both themes", async () => {
    const late = await submitDinerRound(env, tokens[5]!, itemId, 1);
    await sql(`UPDATE order_items SET submitted_at = now() - interval '26 minutes' WHERE order_id = '${late}';`);
    await rpc("update_order_status_safe", { p_order_id: late, p_status: "CONFIRMED" });
    for (const theme of ["light", "dark"]) {
      await session.execute("localStorage.setItem('theme', arguments[0])", theme);
      await reload(session);
      await find(session, { testId: "merchant-layout" }, 30_000);
      await goTo(session, "/day-report");
      await find(session, "[data-testid=day-report-page][data-loaded]", 20_000);
      await screenshot(session, `shell-day-report-${theme}`);
      await goTo(session, "/kitchen");
      await find(session, `[data-ticket="${late}:1"][data-level=overdue]`, 20_000);
      await find(session, `[data-ticket="${kitchen[1]}:1"][data-level=late]`);
      await screenshot(session, `shell-kitchen-${theme}`);
    }
    await page.goto(page.url().replace(/#.*$/, "#/kitchen"));
    await page.locator(`[data-ticket="${late}:1"]`).waitFor({ timeout: 20_000 });
    await browserScreenshot(page, "browser-kitchen-light");
  }, 180_000);
});
