// Kitchen tickets the console owes survive a crash: the real shell is killed (SIGKILL) after "Confirm"
// saved the order's new status and before its ticket came out, then started again on the same data.
// The kitchen printer (the fake printer) and the backend each sit behind a loopback relay the test
// closes to put them out of reach.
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
import { LoopbackProxy } from "../lib/loopbackProxy";

// The desktop's output (the shell's log among it), kept only when a test fails.
const desktopLog = join(mkdtempSync(join(tmpdir(), "vorel-owed-prints-")), "desktop.log");
process.env.VOREL_E2E_DESKTOP_LOG ??= desktopLog;

const harness = new DesktopHarness();
const printer = new FakePrinter();
let printerRelay: LoopbackProxy;
let backendRelay: LoopbackProxy;
let stack: Stack;
let env: Record<string, string>;
let store: { email: string; password: string; merchantId: string };
let tables: string[];
let itemId: string;
let shell: ShellConsole | null = null;
let firstOrder: string;

const serverOrder = async (orderId: string) => {
  const [status, printedRound] = (await sql(`SELECT status, last_printed_round FROM orders WHERE id = '${orderId}';`)).split("|");
  return { status, printedRound: Number(printedRound) };
};

const owedOrders = (): Promise<string[]> =>
  shell!.session.executeAsync<string[]>("return (await window.api.getOwedPrints(args[0])).map((o) => o.order_id)", store.merchantId);

/** Opens the shell on the same data folder; only the first start signs in, later ones restore the session. */
async function startShell(): Promise<void> {
  const first = shell === null;
  shell = await openConsoleInShell(harness, stack, `http://127.0.0.1:${backendRelay.port}`);
  if (first) await signIn(shell.session, store.email, store.password);
  await find(shell.session, { testId: "merchant-layout" }, 30_000);
}

/** Ends the shell as a crash would, then drops its driver session. */
async function killShell(): Promise<void> {
  await harness.kill(shell!.trace);
  await shell!.session.delete();
}

async function clickConfirm(orderId: string): Promise<void> {
  const card = `[data-testid=home-page] [data-order-id="${orderId}"]`;
  await goTo(shell!.session, "/home");
  await find(shell!.session, { css: card, text: "PENDING" }, 15_000);
  await click(shell!.session, { css: `${card} button`, text: "Confirm", exact: true });
}

/** The paper of job `index`, kept as a picture among the artefacts. */
function paper(index: number, name: string): string {
  mkdirSync(artifacts, { recursive: true });
  return printer.render(index, join(artifacts, `${name}.png`));
}

beforeAll(async () => {
  mkdirSync(artifacts, { recursive: true });
  env = stackEnv();
  stack = readStack();
  store = await createStore(env, "e2e-owed-prints");
  tables = (await sql(`SELECT qr_code_token FROM tables WHERE merchant_id = '${store.merchantId}' AND is_active ORDER BY table_number;`))
    .split("\n")
    .map((token) => token.trim());
  itemId = findPlainItem(await call(env, "/db/v1/rpc/diner_get_table", { p_token: tables[0] }));

  await printer.start();
  printerRelay = new LoopbackProxy(new URL(`http://127.0.0.1:${printer.port}`));
  await printerRelay.open();
  await sql(`INSERT INTO printers (merchant_id, name, location, connection_type, ip_address, port, is_auto_print)
             VALUES ('${store.merchantId}', 'Kitchen', 'KITCHEN', 'NETWORK', '127.0.0.1', '${printerRelay.port}', true);`);
  backendRelay = new LoopbackProxy(new URL(stack.backendUrl));
  await backendRelay.open();
  // Placed before the console starts, so its sign-in pulls it whether or not the live socket is up yet.
  firstOrder = await submitDinerRound(env, tables[0]!, itemId, 2);
  await harness.start();
  await startShell();
}, 180_000);

afterAll(async () => {
  await shell?.session.delete();
  await harness.stop();
  await printerRelay?.close();
  await backendRelay?.close();
  await printer.stop();
});

describe("owed kitchen prints across a crash of the console", () => {
  beforeEach(({ onTestFailed }) => {
    onTestFailed(async () => {
      if (existsSync(desktopLog)) copyFileSync(desktopLog, join(artifacts, "shell-owed-prints-failed.log"));
      await screenshot(shell!.session, "shell-owed-prints-failed").catch(() => undefined);
    });
  });

  it("prints the ticket of a confirm the console did not live to print, once, marked RESUMED", async () => {
    const orderId = firstOrder;
    await printerRelay.close();
    await clickConfirm(orderId);
    await waitFor("the owed print", async () => (await owedOrders()).includes(orderId) || undefined);
    await killShell();
    expect(printer.jobCount()).toBe(0);

    await printerRelay.open();
    await startShell();
    await printer.waitForJob(1, 60_000);
    await find(shell!.session, { css: "[role=alert]", text: "Resumed kitchen tickets printed (marked RESUMED): #" });
    await screenshot(shell!.session, "shell-owed-prints-resumed-toast");
    expect(paper(1, "shell-owed-prints-resumed-ticket")).toMatch(/TABLE # \S+\n\s*\*\*RESUMED\*\*\n\s*Printer: Kitchen[\s\S]*\[ ROUND 1 \]/);
    await waitFor("the round recorded on the server", async () => {
      const order = await serverOrder(orderId);
      return (order.status === "CONFIRMED" && order.printedRound === 1) || undefined;
    }, 30_000);
    await waitFor("no print owed any more", async () => (await owedOrders()).length === 0 || undefined);
    expect(printer.jobCount()).toBe(1);
  }, 180_000);

  it("prints while the backend is out of reach at restart, and records the round once it is back", async () => {
    const orderId = await submitDinerRound(env, tables[1]!, itemId, 1);
    await printerRelay.close();
    await clickConfirm(orderId);
    await waitFor("the owed print", async () => (await owedOrders()).includes(orderId) || undefined);
    await waitFor("the server's CONFIRMED", async () => (await serverOrder(orderId)).status === "CONFIRMED" || undefined, 15_000);
    await killShell();
    const before = printer.jobCount();

    await backendRelay.close();
    await printerRelay.open();
    await startShell();
    await printer.waitForJob(before + 1, 60_000);
    expect(paper(before + 1, "shell-owed-prints-offline-ticket")).toMatch(/RESUMED[\s\S]*\[ ROUND 1 \]/);
    // Printed without the server's word; the round waits in the queue, not in the owed prints.
    await waitFor("no print owed any more", async () => (await owedOrders()).length === 0 || undefined);
    expect((await serverOrder(orderId)).printedRound).toBe(0);

    await backendRelay.open();
    await waitFor("the round recorded on the server", async () => (await serverOrder(orderId)).printedRound === 1 || undefined, 90_000);
    expect(printer.jobCount()).toBe(before + 1);
  }, 240_000);

  it("never leaves a saved confirm without its ticket, wherever the kill lands", async () => {
    const figures: Record<string, unknown>[] = [];
    let orderId = "";
    for (const [trial, killAfterMs] of [0, 40, 80, 150, 300].entries()) {
      const round = trial + 1;
      orderId = await submitDinerRound(env, tables[2]!, itemId, 1);
      const before = printer.jobCount();
      await clickConfirm(orderId);
      const clicked = Date.now();
      // The moment of the kill is what the trial measures.
      await new Promise((resolve) => setTimeout(resolve, killAfterMs));
      const killedAt = Date.now() - clicked;
      await killShell();
      const atKill = printer.jobCount() - before;

      await startShell();
      const card = `[data-testid=home-page] [data-order-id="${orderId}"]`;
      await goTo(shell!.session, "/home");
      const outcome = await waitFor(`trial ${round} to settle`, async () => {
        const order = await serverOrder(orderId);
        if (order.status === "CONFIRMED" && order.printedRound >= round && (await owedOrders()).length === 0) return "confirmed";
        // A kill before the change was saved leaves a PENDING order and owes nothing: the confirm never happened.
        const pending = await shell!.session.execute<boolean>(
          "return !!document.querySelector(arguments[0]) && document.querySelector(arguments[0]).textContent.includes('PENDING')", card);
        return pending && order.status === "PENDING" && (await owedOrders()).length === 0 ? "not saved" : undefined;
      }, 90_000);
      const printed = printer.jobCount() - before;
      const resumed = Array.from({ length: printed }, (_, i) => paper(before + i + 1, `shell-owed-prints-trial-${round}-${i + 1}`))
        .filter((text) => text.includes("RESUMED")).length;
      figures.push({ trial: round, killAfterMs, killedAt, outcome, ticketsAtKill: atKill, tickets: printed, resumed });
      if (outcome === "confirmed") expect(printed).toBeGreaterThanOrEqual(1);
      else expect(printed).toBe(0);
      if (outcome === "not saved") {
        // Settle the round so the next trial starts from a printed order.
        await clickConfirm(orderId);
        await waitFor("the round printed", async () => (await serverOrder(orderId)).printedRound >= round || undefined, 30_000);
      }
    }
    console.table(figures);
    writeFileSync(join(artifacts, "shell-owed-prints-trials.json"), `${JSON.stringify(figures, null, 2)}\n`);
    expect(figures.some((f) => f.outcome === "confirmed")).toBe(true);
  }, 600_000);
});
