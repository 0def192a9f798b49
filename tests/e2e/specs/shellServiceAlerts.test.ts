// A busy service in the real desktop shell: a new order's alert stands (and the window asks for attention)
// until staff confirm it; the kitchen ticket of a printer that is out of reach waits in the print queue
// and comes out once, by the retry, when the printer is back; round 1 is reprinted marked REPRINT; a cash
// payment pulses the cash drawer; a receipt its printer refused waits in the queue and prints once.
// The kitchen and receipt printers sit behind loopback relays the test closes; the front desk holds the drawer.
import { copyFileSync, existsSync, mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { artifacts } from "../lib/console";
import { LoopbackProxy } from "../lib/loopbackProxy";
import { FakePrinter } from "../lib/printerRig";
import { click, find, goTo, isShown, openConsoleInShell, screenshot, seeToast, signIn, waitFor, waitForRoute, type ShellConsole } from "../lib/shellConsole";
import { readStack } from "../lib/stack";
import { call, createStore, findPlainItem, sql, stackEnv, submitDinerRound } from "../../../tools/bench-sync/harness.mjs";
import { DesktopHarness } from "./shellDesktop";

const desktopLog = join(mkdtempSync(join(tmpdir(), "vorel-service-alerts-")), "desktop.log");
process.env.VOREL_E2E_DESKTOP_LOG ??= desktopLog;

const harness = new DesktopHarness();
const kitchen = new FakePrinter();
const front = new FakePrinter();
const receipts = new FakePrinter();
let kitchenRelay: LoopbackProxy;
let receiptRelay: LoopbackProxy;
let env: Record<string, string>;
let shell: ShellConsole;
let merchantId: string;
let tables: string[];
let itemId: string;
let orderId: string;

const owedOrders = (): Promise<string[]> =>
  shell.session.executeAsync<string[]>("return (await window.api.getOwedPrints(args[0])).map((o) => o.order_id)", merchantId);

/** Both themes of what is on screen, switched with the sidebar's toggle so in-memory state stays. */
async function screenshotsInBothThemes(name: string): Promise<void> {
  for (const theme of ["light", "dark"]) {
    const dark = await shell.session.execute<boolean>("return document.querySelector('[data-testid=merchant-layout]').closest('.dark') !== null || document.documentElement.classList.contains('dark')");
    if (dark !== (theme === "dark")) await click(shell.session, "[data-testid=theme-toggle]");
    await screenshot(shell.session, `${name}-${theme}`);
  }
  await click(shell.session, "[data-testid=theme-toggle]");
}

function paper(printer: FakePrinter, index: number, name: string): string {
  mkdirSync(artifacts, { recursive: true });
  return printer.render(index, join(artifacts, `${name}.png`));
}

beforeAll(async () => {
  env = stackEnv();
  const stack = readStack();
  const store = await createStore(env, "e2e-service-alerts");
  merchantId = store.merchantId;
  tables = (await sql(`SELECT qr_code_token FROM tables WHERE merchant_id = '${merchantId}' AND is_active ORDER BY table_number;`))
    .split("\n")
    .map((token) => token.trim());
  itemId = findPlainItem(await call(env, "/db/v1/rpc/diner_get_table", { p_token: tables[0] }));

  await kitchen.start();
  await front.start();
  await receipts.start();
  kitchenRelay = new LoopbackProxy(new URL(`http://127.0.0.1:${kitchen.port}`));
  await kitchenRelay.open();
  receiptRelay = new LoopbackProxy(new URL(`http://127.0.0.1:${receipts.port}`));
  await receiptRelay.open();
  await sql(`INSERT INTO printers (merchant_id, name, location, connection_type, ip_address, port, is_auto_print, is_active, opens_cash_drawer)
             VALUES ('${merchantId}', 'Kitchen', 'KITCHEN', 'NETWORK', '127.0.0.1', '${kitchenRelay.port}', true, true, false),
                    ('${merchantId}', 'Front Desk', 'FRONT', 'NETWORK', '127.0.0.1', '${front.port}', false, true, true),
                    ('${merchantId}', 'Receipts', 'FRONT', 'NETWORK', '127.0.0.1', '${receiptRelay.port}', true, true, false);`);
  await harness.start();
  shell = await openConsoleInShell(harness, stack);
  await signIn(shell.session, store.email, store.password);
  await find(shell.session, { testId: "merchant-layout" }, 30_000);
  await find(shell.session, "html[data-gateway=connected]", 30_000);
}, 180_000);

afterAll(async () => {
  await shell?.session.delete();
  await harness.stop();
  await kitchenRelay?.close();
  await receiptRelay?.close();
  await kitchen.stop();
  await front.stop();
  await receipts.stop();
});

describe("service alerts and print failures in the shell", () => {
  beforeEach(({ onTestFailed }) => {
    onTestFailed(async () => {
      if (existsSync(desktopLog)) copyFileSync(desktopLog, join(artifacts, "shell-service-alerts-failed.log"));
      await screenshot(shell.session, "shell-service-alerts-failed").catch(() => undefined);
    });
  });

  it("keeps a new order's banner up until it is confirmed; its unreachable ticket waits in the queue and prints once by the retry", async () => {
    await goTo(shell.session, "/home");
    expect(harness.urgentWindows()).toBe(0);
    orderId = await submitDinerRound(env, tables[0]!, itemId, 2);
    await find(shell.session, { testId: "alert-banner", text: "New order received!" }, 20_000);
    await waitFor("the window to ask for attention", () => harness.urgentWindows() > 0 || undefined);
    await screenshotsInBothThemes("shell-alert-banner");

    await kitchenRelay.close();
    const card = `[data-testid=home-page] [data-order-id="${orderId}"]`;
    await find(shell.session, { css: card, text: "PENDING" }, 15_000);
    await click(shell.session, { css: `${card} button`, text: "Confirm", exact: true });
    await waitFor("the banner to go", async () => !(await isShown(shell.session, "[data-testid=alert-banner]")) || undefined);
    await waitFor("the window to stop asking for attention", () => harness.urgentWindows() === 0 || undefined);

    await click(shell.session, "[data-testid=print-queue-badge]", 30_000);
    await waitForRoute(shell.session, "/print-queue");
    await find(shell.session, { css: `[data-testid=print-queue-entry][data-order="${orderId}"]`, text: "Connection failed" }, 20_000);
    await screenshotsInBothThemes("shell-print-queue");
    expect(kitchen.jobCount()).toBe(0);

    await kitchenRelay.open();
    const ticket = await kitchen.waitForJob(1, 90_000);
    expect(ticket.toString("latin1")).toContain("[ ROUND 1 ]");
    await find(shell.session, { testId: "print-queue-page", text: "Every ticket has printed" }, 20_000);
    await waitFor("no print owed any more", async () => (await owedOrders()).length === 0 || undefined);
    expect(await isShown(shell.session, "[data-testid=print-queue-badge]")).toBe(false);
    expect(await sql(`SELECT last_printed_round FROM orders WHERE id = '${orderId}';`)).toBe("1");
    // The owed print is settled and the round recorded: no later pass has anything left to print.
    expect(kitchen.jobCount()).toBe(1);
  }, 240_000);

  it("reprints round 1 marked REPRINT, leaving the printed round alone", async () => {
    await goTo(shell.session, "/orders");
    await click(shell.session, `[data-testid=orders-list] [data-order-id="${orderId}"]`, 20_000);
    await click(shell.session, '[data-testid=order-detail-embedded] [data-reprint-round="1"]');
    expect(await seeToast(shell.session, /Reprint/)).toBe("success: Reprint sent");
    await kitchen.waitForJob(2);
    expect(paper(kitchen, 2, "shell-reprint-round-1")).toMatch(/TABLE # \S+\n\s*\*\*REPRINT\*\*\n\s*Printer: Kitchen[\s\S]*\[ ROUND 1 \]/);
    expect(await sql(`SELECT last_printed_round FROM orders WHERE id = '${orderId}';`)).toBe("1");
  }, 120_000);

  it("pulses the cash drawer when the order is paid in cash", async () => {
    await click(shell.session, { css: "[data-testid=order-detail-embedded] button", text: "Complete & Pay", exact: true });
    await waitForRoute(shell.session, `/checkout/${orderId}`);
    await click(shell.session, "[data-testid=checkout-page] [data-method=CASH]");
    await click(shell.session, "[data-testid=tendered-input]");
    for (const key of ["Clear", "9", "9", "9"]) await click(shell.session, `[data-testid=checkout-page] [data-key="${key}"]`);
    await click(shell.session, "[data-testid=pay-button]");
    expect(await seeToast(shell.session, /Payment (successful|failed)/)).toBe("success: Payment successful via Cash");
    const job = await front.waitForJob(1);
    expect([...job]).toEqual([0x1b, 0x40, 0x1b, 0x70, 0x00, 0x19, 0x78]);
    expect(paper(front, 1, "shell-cash-drawer-pulse")).toContain("[ CASH DRAWER PULSE pin 2 ]");
  }, 120_000);

  it("keeps a receipt its printer refused in the queue and prints it once when the printer is back", async () => {
    await goTo(shell.session, "/home");
    const secondOrder = await submitDinerRound(env, tables[1]!, itemId, 1);
    const card = `[data-testid=home-page] [data-order-id="${secondOrder}"]`;
    await find(shell.session, { css: card, text: "PENDING" }, 20_000);
    await click(shell.session, { css: `${card} button`, text: "Confirm", exact: true });
    await goTo(shell.session, "/orders");
    const entry = `[data-testid=orders-list] [data-order-id="${secondOrder}"]`;
    await find(shell.session, { css: entry, text: "CONFIRMED" }, 20_000);
    await click(shell.session, entry);
    await click(shell.session, { css: "[data-testid=order-detail-embedded] button", text: "Complete & Pay", exact: true }, 20_000);
    await waitForRoute(shell.session, `/checkout/${secondOrder}`);
    await receiptRelay.close();
    const printedBefore = receipts.jobCount();
    await click(shell.session, "[data-testid=checkout-page] [data-method=CASH]");
    await click(shell.session, "[data-testid=tendered-input]");
    await click(shell.session, '[data-testid=checkout-page] [data-key="Exact Amount"]');
    await click(shell.session, "[data-testid=pay-button]");
    // The payment stands and the page leaves; the receipt's failure is what stays on screen.
    await waitForRoute(shell.session, "/orders");
    expect(await seeToast(shell.session, /Receipt not printed|Payment failed/)).toMatch(/^error: Receipt not printed on Receipts: /);

    await click(shell.session, "[data-testid=print-queue-badge]", 30_000);
    await waitForRoute(shell.session, "/print-queue");
    await find(shell.session, { css: `[data-testid=print-queue-receipt][data-order="${secondOrder}"]`, text: "Receipts" }, 20_000);
    await screenshotsInBothThemes("shell-print-queue-receipt");
    expect(receipts.jobCount()).toBe(printedBefore);

    await receiptRelay.open();
    const receipt = (await receipts.waitForJob(printedBefore + 1, 90_000)).toString("latin1");
    expect(receipt).toContain("OFFICIAL RECEIPT");
    expect(receipt).not.toContain("REPRINT");
    await find(shell.session, { testId: "print-queue-page", text: "Every ticket has printed" }, 20_000);
    expect(await isShown(shell.session, "[data-testid=print-queue-badge]")).toBe(false);
    expect(receipts.jobCount()).toBe(printedBefore + 1);
  }, 240_000);
});
