// A counter payment survives a crash of the console: the real shell is killed (SIGKILL) at measured
// moments after "Complete & Pay" and started again on the same data. Whatever the moment, the order
// ends paid at most once, its receipt comes out (a resumed one marked COPY) and its table is free.
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { artifacts } from "../lib/console";
import { FakePrinter } from "../lib/printerRig";
import { click, find, goTo, openConsoleInShell, screenshot, signIn, waitFor, type ShellConsole } from "../lib/shellConsole";
import { readStack, type Stack } from "../lib/stack";
import { call, createStore, findPlainItem, sql, stackEnv, submitDinerRound } from "../../../tools/bench-sync/harness.mjs";
import { DesktopHarness } from "./shellDesktop";

// The desktop's output (the shell's log among it), kept only when a test fails.
const desktopLog = join(mkdtempSync(join(tmpdir(), "vorel-payment-crash-")), "desktop.log");
process.env.VOREL_E2E_DESKTOP_LOG ??= desktopLog;

const harness = new DesktopHarness();
const printer = new FakePrinter();
let stack: Stack;
let env: Record<string, string>;
let store: { email: string; password: string; merchantId: string };
let tables: string[];
let itemId: string;
let shell: ShellConsole | null = null;

const owedPayments = (): Promise<number> =>
  shell!.session.executeAsync<number>("return (await window.api.getOwedWork(args[0], ['payment', 'drawer', 'receipt', 'table-reset'])).length", store.merchantId);

async function startShell(): Promise<void> {
  const first = shell === null;
  shell = await openConsoleInShell(harness, stack, stack.backendUrl);
  if (first) await signIn(shell.session, store.email, store.password);
  await find(shell.session, { testId: "merchant-layout" }, 30_000);
}

/** Ends the shell as a crash would, then drops its driver session. */
async function killShell(): Promise<void> {
  await harness.kill(shell!.trace);
  await shell!.session.delete();
}

/** The receipts among the printer's jobs after `from` (the drawer's pulse is a job too). */
async function receiptsAfter(from: number): Promise<string[]> {
  const texts: string[] = [];
  for (let i = from + 1; i <= printer.jobCount(); i++) texts.push((await printer.waitForJob(i)).toString("latin1"));
  return texts.filter((text) => text.includes("OFFICIAL RECEIPT"));
}

const serverState = async (orderId: string) => {
  const [paid, payments, tableStatus] = (await sql(`SELECT o.paid, (SELECT count(*) FROM payments p WHERE p.order_id = o.id), t.status
                                                    FROM orders o JOIN tables t ON t.id = o.table_id WHERE o.id = '${orderId}';`)).split("|");
  return { paid: paid === "t", payments: Number(payments), tableStatus };
};

beforeAll(async () => {
  mkdirSync(artifacts, { recursive: true });
  env = stackEnv();
  stack = readStack();
  store = await createStore(env, "e2e-payment-crash");
  tables = (await sql(`SELECT qr_code_token FROM tables WHERE merchant_id = '${store.merchantId}' AND is_active ORDER BY table_number;`))
    .split("\n")
    .map((token) => token.trim());
  itemId = findPlainItem(await call(env, "/db/v1/rpc/diner_get_table", { p_token: tables[0] }));
  await printer.start();
  await sql(`INSERT INTO printers (merchant_id, name, location, connection_type, ip_address, port, is_auto_print, is_active)
             VALUES ('${store.merchantId}', 'Front Desk', 'FRONT', 'NETWORK', '127.0.0.1', '${printer.port}', true, true);`);
  await harness.start();
  await startShell();
}, 180_000);

afterAll(async () => {
  await shell?.session.delete();
  await harness.stop();
  await printer.stop();
});

describe("a counter payment across a crash of the console", () => {
  beforeEach(({ onTestFailed }) => {
    onTestFailed(async () => {
      if (existsSync(desktopLog)) copyFileSync(desktopLog, join(artifacts, "shell-payment-crash-failed.log"));
      await screenshot(shell!.session, "shell-payment-crash-failed").catch(() => undefined);
    });
  });

  it("leaves every paid order with its receipt and a free table, wherever the kill lands", async () => {
    const figures: Record<string, unknown>[] = [];
    for (const [trial, killAfterMs] of [0, 10, 25, 50].entries()) {
      const orderId = await submitDinerRound(env, tables[trial]!, itemId, 1);
      await goTo(shell!.session, `/checkout/${orderId}`);
      await click(shell!.session, "[data-testid=checkout-page] [data-method=CASH]", 20_000);
      await find(shell!.session, "[data-testid=pay-button]:not([disabled])");
      const before = printer.jobCount();
      await click(shell!.session, "[data-testid=pay-button]");
      const clicked = Date.now();
      // The moment of the kill is what the trial measures.
      await new Promise((resolve) => setTimeout(resolve, killAfterMs));
      const killedAt = Date.now() - clicked;
      await killShell();
      const atKill = (await receiptsAfter(before)).length;
      const paidAtKill = (await serverState(orderId)).paid;

      await startShell();
      const outcome = await waitFor(`trial ${trial + 1} to settle`, async () => {
        const state = await serverState(orderId);
        if ((await owedPayments()) > 0) return undefined;
        if (state.paid) return (await receiptsAfter(before)).length > 0 ? "paid" : undefined;
        // A kill before the payment was recorded as owed: staff had not yet paid it, as far as anyone knows.
        return "not sent";
      }, 60_000);
      const receipts = await receiptsAfter(before);
      const state = await serverState(orderId);
      figures.push({
        trial: trial + 1, killAfterMs, killedAt, paidAtKill, receiptsAtKill: atKill, outcome, payments: state.payments,
        receipts: receipts.length, copies: receipts.filter((r) => r.includes("COPY")).length, table: state.tableStatus,
      });
      expect(state.payments).toBeLessThanOrEqual(1);
      if (outcome === "paid") {
        expect(receipts.length).toBeGreaterThanOrEqual(1);
        expect(state.tableStatus).toBe("AVAILABLE");
        // A receipt that only came out after the restart says it is a copy.
        if (atKill === 0) expect(receipts.every((r) => r.includes("COPY"))).toBe(true);
      } else {
        expect(receipts).toHaveLength(0);
      }
    }
    console.table(figures);
    writeFileSync(join(artifacts, "shell-payment-crash-trials.json"), `${JSON.stringify(figures, null, 2)}\n`);
  }, 600_000);
});
