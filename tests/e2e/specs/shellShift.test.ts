// A dinner service in the real desktop shell: a diner's second round on a confirmed order alerts like a
// new order (toast, sound, banner naming the table, window urgency) until staff open it, and its
// kitchen ticket carries the round's note; the alert banner coming and going never moves the page; the
// header says when the backend does not answer and how many writes wait for it; the floor, its panel and
// the table picker name every status alike, and the panel follows the order live.
import { copyFileSync, existsSync, mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { artifacts } from "../lib/console";
import { LoopbackProxy } from "../lib/loopbackProxy";
import { FakePrinter } from "../lib/printerRig";
import {
  click, find, goTo, isShown, openConsoleInShell, recordedSounds, recordSounds, screenshot, seeToast, signIn, waitFor, type ShellConsole,
} from "../lib/shellConsole";
import { readStack } from "../lib/stack";
import { call, createStore, findPlainItem, sql, stackEnv } from "../../../tools/bench-sync/harness.mjs";
import { DesktopHarness } from "./shellDesktop";

const desktopLog = join(mkdtempSync(join(tmpdir(), "vorel-shift-")), "desktop.log");
process.env.VOREL_E2E_DESKTOP_LOG ??= desktopLog;

const harness = new DesktopHarness();
const kitchen = new FakePrinter();
let proxy: LoopbackProxy;
let env: Record<string, string>;
let shell: ShellConsole;
let merchantId: string;
let tables: { token: string; number: string }[];
let itemId: string;
let token: string;

async function dinerRound(table: number, notes = "", lines = 1): Promise<string> {
  const items = Array.from({ length: lines }, () => ({ item_id: itemId, quantity: 1 }));
  const round = await call(env, "/db/v1/rpc/diner_submit_round", { p_token: tables[table]!.token, p_items: items, p_notes: notes });
  if (!round?.success) throw new Error(`the diner's round was refused: ${JSON.stringify(round)}`);
  return round.order_id;
}

async function screenshotsInBothThemes(name: string): Promise<void> {
  for (const theme of ["light", "dark"]) {
    const dark = await shell.session.execute<boolean>("return document.querySelector('[data-testid=merchant-layout]').closest('.dark') !== null || document.documentElement.classList.contains('dark')");
    if (dark !== (theme === "dark")) await click(shell.session, "[data-testid=theme-toggle]");
    await screenshot(shell.session, `${name}-${theme}`);
  }
  await click(shell.session, "[data-testid=theme-toggle]");
}

const rect = (css: string) =>
  shell.session.execute<{ x: number; y: number }>("const r = document.querySelector(arguments[0]).getBoundingClientRect(); return { x: r.x, y: r.y };", css);

beforeAll(async () => {
  env = stackEnv();
  const stack = readStack();
  const store = await createStore(env, "e2e-shift");
  merchantId = store.merchantId;
  token = store.token;
  tables = (await sql(`SELECT qr_code_token || '|' || table_number FROM tables WHERE merchant_id = '${merchantId}' AND is_active ORDER BY table_number;`))
    .split("\n")
    .map((row) => {
      const [token, number] = row.trim().split("|");
      return { token: token!, number: number! };
    });
  itemId = findPlainItem(await call(env, "/db/v1/rpc/diner_get_table", { p_token: tables[0]!.token }));
  await kitchen.start();
  await sql(`INSERT INTO printers (merchant_id, name, location, connection_type, ip_address, port, is_auto_print, is_active)
             VALUES ('${merchantId}', 'Kitchen', 'KITCHEN', 'NETWORK', '127.0.0.1', '${kitchen.port}', true, true);`);
  proxy = new LoopbackProxy(new URL(stack.backendUrl));
  await proxy.open();
  await harness.start();
  shell = await openConsoleInShell(harness, stack, `http://127.0.0.1:${proxy.port}`);
  await signIn(shell.session, store.email, store.password);
  await find(shell.session, { testId: "merchant-layout" }, 30_000);
  await find(shell.session, "html[data-gateway=connected]", 30_000);
}, 180_000);

afterAll(async () => {
  await shell?.session.delete();
  await harness.stop();
  await proxy?.close();
  await kitchen.stop();
});

describe("a service shift in the shell", () => {
  beforeEach(({ onTestFailed }) => {
    onTestFailed(async () => {
      if (existsSync(desktopLog)) copyFileSync(desktopLog, join(artifacts, "shell-shift-failed.log"));
      await screenshot(shell.session, "shell-shift-failed").catch(() => undefined);
    });
  });

  it("alerts a diner's second round on a confirmed order until it is opened, and prints its note on the round's ticket", async () => {
    await goTo(shell.session, "/home");
    const orderId = await dinerRound(0, "window seat");
    const card = `[data-testid=home-page] [data-order-id="${orderId}"]`;
    await find(shell.session, { testId: "alert-banner", text: "New order received!" }, 20_000);
    await click(shell.session, { css: `${card} button`, text: "Confirm", exact: true }, 15_000);
    expect((await kitchen.waitForJob(1)).toString("latin1")).toContain("ORDER NOTE: window seat");
    await waitFor("the banner to go", async () => !(await isShown(shell.session, "[data-testid=alert-banner]")) || undefined);
    await waitFor("the window to calm", () => harness.urgentWindows() === 0 || undefined);

    await recordSounds(shell.session);
    expect(await dinerRound(0, "no onions")).toBe(orderId);
    const table = tables[0]!.number;
    expect(await seeToast(shell.session, /added a round/)).toBe(`success: Table ${table} added a round!`);
    await find(shell.session, { css: "[data-testid=alert-banner] [data-alert-kind=round]", text: `Table ${table}: new round` }, 15_000);
    await waitFor("the window to ask for attention", () => harness.urgentWindows() > 0 || undefined);
    const sounds = await waitFor("the alert sound", async () => {
      // Inside the shell the sound plays from a blob of its bytes, so its address does not name it.
      const played = await recordedSounds(shell.session);
      return played.length > 0 && played[0]!.outcome !== "pending" ? played : undefined;
    }, 10_000);
    expect(sounds[0]).toMatchObject({ outcome: "playing" });
    await screenshotsInBothThemes("shell-round-alert");

    await click(shell.session, { css: "[data-testid=alert-banner] button", text: "Open" });
    await find(shell.session, { css: '[data-testid=order-detail-embedded] [data-round="2"] [data-round-note="2"]', text: "no onions" }, 15_000);
    await waitFor("the banner to go once opened", async () => !(await isShown(shell.session, "[data-testid=alert-banner]")) || undefined);
    await waitFor("the window to calm once opened", () => harness.urgentWindows() === 0 || undefined);
    await click(shell.session, { css: "[data-testid=order-detail-embedded] button", text: "Confirm", exact: true });
    const ticket = (await kitchen.waitForJob(2)).toString("latin1");
    expect(ticket).toContain("[ ROUND 2 ]");
    expect(ticket).toContain("ORDER NOTE: no onions");
    expect(ticket).not.toContain("[ ROUND 1 ]");
    expect(kitchen.jobCount()).toBe(2);
  }, 180_000);

  it("keeps the Confirm button where it was when the banner goes", async () => {
    await goTo(shell.session, "/home");
    const orderId = await dinerRound(1);
    const confirm = `[data-testid=home-page] [data-order-id="${orderId}"] [data-primary-action=confirm]`;
    await find(shell.session, { testId: "alert-banner" }, 20_000);
    await find(shell.session, confirm, 15_000);
    const before = await rect(confirm);
    await shell.session.execute("window.api.acknowledgeAlert(arguments[0])", orderId);
    await waitFor("the banner to go", async () => !(await isShown(shell.session, "[data-testid=alert-banner]")) || undefined);
    expect(await rect(confirm)).toEqual(before);
  }, 120_000);

  it("shows the header offline with the writes waiting while the backend does not answer, and online once they are delivered", async () => {
    await goTo(shell.session, "/orders");
    const orderId = (await sql(`SELECT id FROM orders WHERE merchant_id = '${merchantId}' AND status = 'PENDING' ORDER BY created_at DESC LIMIT 1;`)).trim();
    await find(shell.session, "[data-testid=connection-state][data-state=online]");
    await screenshotsInBothThemes("shell-connection-online");
    await proxy.close();
    await click(shell.session, `[data-testid=orders-list] [data-order-id="${orderId}"]`, 20_000);
    await click(shell.session, { css: "[data-testid=order-detail-embedded] button", text: "Confirm", exact: true });
    await find(shell.session, { css: "[data-testid=connection-state][data-state=offline]", text: "waiting" }, 30_000);
    await find(shell.session, `[data-testid=orders-list] [data-order-id="${orderId}"] [data-waiting-sync]`);
    await screenshotsInBothThemes("shell-connection-offline");
    expect(await sql(`SELECT status FROM orders WHERE id = '${orderId}';`)).toBe("PENDING");

    await proxy.open();
    await find(shell.session, "[data-testid=connection-state][data-state=online]", 60_000);
    await waitFor("the confirmation on the server", async () => (await sql(`SELECT status FROM orders WHERE id = '${orderId}';`)) === "CONFIRMED" || undefined, 30_000);
    await waitFor("the mark to go", async () => !(await isShown(shell.session, `[data-testid=orders-list] [data-order-id="${orderId}"] [data-waiting-sync]`)) || undefined);
  }, 180_000);

  it("names every table status alike on the floor, its panel and the table picker, and the open panel follows live changes", async () => {
    const [busy, bill, service, reserved, cancelled, free] = [2, 3, 4, 5, 6, 7].map((i) => tables[i]!.number);
    const busyOrder = await dinerRound(2, "", 2);
    await sql(`UPDATE order_items SET preparation_status = 'CANCELLED' WHERE id = (SELECT id FROM order_items WHERE order_id = '${busyOrder}' ORDER BY created_at, id LIMIT 1);`);
    await dinerRound(3);
    await call(env, "/db/v1/rpc/diner_call_staff", { p_token: tables[3]!.token, p_request_type: "bill" });
    await call(env, "/db/v1/rpc/diner_call_staff", { p_token: tables[4]!.token, p_request_type: "water" });
    await sql(`UPDATE tables SET status = 'RESERVED' WHERE merchant_id = '${merchantId}' AND table_number = '${reserved}';`);
    await dinerRound(6);

    const tile = (number: string, status: string) => `[data-table-tile="${number}"][data-status="${status}"]`;
    await goTo(shell.session, "/tables");
    await find(shell.session, { css: tile(bill!, "BILL_REQUESTED"), text: "Bill" }, 20_000);
    await find(shell.session, { css: tile(service!, "SERVICE_NEEDED"), text: "Service" });
    await find(shell.session, { css: tile(reserved!, "RESERVED"), text: "Reserved" });
    await find(shell.session, { css: tile(free!, "AVAILABLE"), text: "Available" });
    await find(shell.session, { css: "[data-legend-status=BILL_REQUESTED]", text: "Bill (1)" });

    await click(shell.session, tile(busy!, "ACTIVE"));
    const panel = `[data-floor-panel="${busy}"]`;
    const number = (await sql(`SELECT order_number FROM orders WHERE id = '${busyOrder}';`)).trim();
    await find(shell.session, { css: `${panel} [data-order-number]`, text: `#${number.slice(-8)}` }, 15_000);
    await find(shell.session, `${panel} [data-session-order] [data-line-cancelled]`);
    await screenshotsInBothThemes("shell-floor-statuses");
    const totalOf = () => shell.session.execute<string>("return document.querySelector(arguments[0]).textContent", `${panel} dl`);
    const before = await totalOf();
    await dinerRound(2);
    await waitFor("the open panel to show the new round", async () => (await totalOf()) !== before || undefined, 15_000);
    expect(await shell.session.execute<number>("return document.querySelectorAll(arguments[0]).length", `${panel} [data-session-order] li`)).toBe(3);

    // Cancelled, and freed by the server as a counter payment frees a table: the floor says so at once.
    await click(shell.session, `${panel} button[aria-label=Close]`);
    await click(shell.session, tile(cancelled!, "ACTIVE"));
    await sql(`UPDATE tables SET status = 'AVAILABLE', current_session_id = NULL WHERE merchant_id = '${merchantId}' AND table_number = '${cancelled}';`);
    await find(shell.session, { css: tile(cancelled!, "AVAILABLE"), text: "Available" }, 15_000);
    await find(shell.session, { css: `[data-floor-panel="${cancelled}"]`, text: "Available" });
    expect(await isShown(shell.session, { css: `[data-floor-panel="${cancelled}"] button`, text: "Pay Now" })).toBe(false);

    await goTo(shell.session, "/menu");
    await click(shell.session, "[data-testid=cart-table]", 20_000);
    await find(shell.session, { css: `[data-testid=table-picker] [data-table-number="${bill}"]`, text: "Bill" });
    await find(shell.session, { css: `[data-testid=table-picker] [data-table-number="${reserved}"]`, text: "Reserved" });
    await screenshot(shell.session, "shell-table-picker-statuses");
    await click(shell.session, "[role=dialog] button[aria-label=Close]");
    await waitFor("the picker to close", async () => !(await isShown(shell.session, "[data-testid=table-picker]")) || undefined);
  }, 180_000);

  it("counts the dashboard's orders on the store's business day, as the closing report does", async () => {
    await goTo(shell.session, "/home");
    const day = (await sql(`SELECT (now() AT TIME ZONE timezone)::date FROM merchants WHERE id = '${merchantId}';`)).trim();
    const report = await call(env, "/db/v1/rpc/get_day_report", { p_business_date: day }, token);
    const counter = (field: string) => `[data-testid=home-page] [data-counter=${field}]`;
    await find(shell.session, { css: `${counter("todayCompletedOrders")} [data-caption]`, text: `of ${report.orders.total} today` }, 20_000);
    await find(shell.session, { css: `${counter("todayCompletedOrders")} [data-value]`, text: String(report.orders.completed) });
    await find(shell.session, { css: `${counter("todayIncompleteOrders")} [data-value]`, text: String(report.orders.open) });
    await screenshotsInBothThemes("shell-dashboard-counts");
  }, 60_000);

  it("keeps every page's main action inside a 960 x 680 window without scrolling", async () => {
    await shell.session.setWindowSize(960, 680);
    const inside = (css: string, text?: string) =>
      shell.session.execute<{ bottom: number; right: number; width: number; height: number } | null>(
        `const found = [...document.querySelectorAll(arguments[0])].find((e) => !arguments[1] || e.textContent.includes(arguments[1]));
         if (!found) return null;
         const r = found.getBoundingClientRect();
         return { bottom: r.bottom, right: r.right, width: window.innerWidth, height: window.innerHeight };`, css, text ?? "");
    const check = async (name: string, css: string, text?: string) => {
      await find(shell.session, text ? { css, text } : css, 20_000);
      const box = await inside(css, text);
      await screenshot(shell.session, `shell-main-action-${name}-960x680`);
      expect(box, name).not.toBeNull();
      expect(box!.bottom, `${name}: bottom within the window`).toBeLessThanOrEqual(box!.height);
      expect(box!.right, `${name}: right within the window`).toBeLessThanOrEqual(box!.width);
    };
    const open = (await sql(`SELECT id FROM orders WHERE merchant_id = '${merchantId}' AND status = 'PENDING' ORDER BY created_at DESC LIMIT 1;`)).trim();
    const table = tables[0]!.number;
    try {
      await goTo(shell.session, "/home");
      await check("home", "[data-testid=home-page] [data-primary-action]");
      await goTo(shell.session, "/orders");
      await click(shell.session, `[data-testid=orders-list] [data-order-id="${open}"]`, 20_000);
      await check("orders", "[data-testid=order-detail-embedded] button", "Confirm");
      await goTo(shell.session, "/menu");
      await check("menu", "[data-testid=submit-kitchen]");
      await goTo(shell.session, "/tables");
      await click(shell.session, `[data-table-tile="${table}"]`, 20_000);
      await check("floor", `[data-floor-panel="${table}"] button`, "Pay Now");
      await goTo(shell.session, `/checkout/${open}`);
      await check("checkout", "[data-testid=pay-button]");
    } finally {
      await shell.session.setWindowSize(1200, 800);
    }
  }, 120_000);
});
