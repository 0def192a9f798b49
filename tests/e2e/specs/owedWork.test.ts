// The owed work page lists every kind of work the console still owes, oldest first, and lets staff
// discard what they no longer want (never a payment awaiting the backend's answer). The entries are
// put into the local store as a crash would have left them; the payment's resend is held unanswered,
// so the resume pass stays on it and the rest stays on screen.
import { afterAll, beforeAll, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { launchBrowser, type Browser } from "../lib/browser";
import { openConsole, screenshot, signIn } from "../lib/console";
import { readStack } from "../lib/stack";
import { createStore, stackEnv } from "../../../tools/bench-sync/harness.mjs";

let browser: Browser;
let page: Page;
let store: { email: string; password: string; merchantId: string };

const failure = (error: string, at: number, printer?: string) => ({ error, at, ...(printer ? { printer_id: printer, printer_name: printer } : {}) });

/** One entry of each kind, oldest first, as the console's upgrade or a crash leaves them. */
function entries(merchantId: string) {
  const base = (id: string, kind: string, created: number, state: string, attempts: number, lastError: unknown) =>
    ({ id, kind, merchant_id: merchantId, order_id: `order-${id}`, created_at: created, attempts, last_error: lastError, state });
  const receipt = { order: { id: "order-r", order_number: "ORD-E2E-0042", table_number: 7 }, layout: {} };
  return [
    { ...base("pay", "payment", 1, "failed", 2, failure("No answer from the backend", Date.now())),
      payload: { method: "CASH", args: { p_order_id: "order-pay", p_method: "CASH" }, follow_ups: { receipt, drawer: true, table: null } } },
    { ...base("kitchen-print:order-k", "kitchen-print", 2, "failed", 3, failure("Connection refused", Date.now(), "Kitchen")),
      payload: { claim_id: "c1", sent: [], failures: [failure("Connection refused", Date.now(), "Kitchen")] } },
    { ...base("r", "receipt", 3, "failed", 1, failure("Paper out", Date.now(), "Front")),
      payload: { order_number: "ORD-E2E-0042", table_number: "7", printer_id: "Front", ...receipt } },
    { ...base("reset", "table-reset", 4, "failed", 1, failure("Backend unreachable", Date.now())), payload: { table_id: "t1", session_id: "s1" } },
  ];
}

async function putEntries(list: unknown[]): Promise<void> {
  await page.evaluate(async (rows) => {
    const open = indexedDB.open("VorelOfflineDB");
    await new Promise<void>((resolve, reject) => {
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const tx = open.result.transaction("owedWork", "readwrite");
        for (const row of rows) tx.objectStore("owedWork").put(row);
        tx.oncomplete = () => (open.result.close(), resolve());
        tx.onerror = () => reject(tx.error);
      };
    });
  }, list);
}

const cards = () => page.locator("[data-testid=print-queue-page] article");

beforeAll(async () => {
  store = await createStore(stackEnv(), "e2e-owed-work");
  browser = await launchBrowser();
  const context = await browser.newContext();
  // The payment's resend never gets an answer while the test looks at the page.
  await context.route((url) => url.pathname.endsWith("/rpc/process_order_payment"), () => {});
  ({ page } = await openConsole(context, readStack()));
  await signIn(page, store.email, store.password);
  await page.getByTestId("merchant-layout").waitFor({ timeout: 30_000 });
}, 120_000);

afterAll(async () => {
  await browser?.close();
});

it("lists what is owed oldest first, in both themes, and discards all but the payment awaiting its answer", async () => {
  await putEntries(entries(store.merchantId));
  for (const theme of ["light", "dark"]) {
    await page.evaluate((t) => localStorage.setItem("theme", t), theme);
    await page.goto(page.url().replace(/#.*$/, "#/print-queue"));
    await page.reload();
    await page.getByTestId("print-queue-page").waitFor();
    await expect.poll(async () => cards().evaluateAll((all) => all.map((card) => card.getAttribute("data-kind")))).toEqual(["payment", "kitchen-print", "receipt", "table-reset"]);
    await screenshot(page, `owed-work-page-${theme}`);
  }
  const card = (kind: string) => page.locator(`[data-testid=print-queue-page] article[data-kind="${kind}"]`);
  await expect.poll(() => card("payment").textContent()).toContain("No answer from the backend");
  expect(await card("payment").getByRole("button", { name: "Discard" }).count()).toBe(0);
  // The payment's own receipt names the order this console may not hold.
  expect(await card("payment").textContent()).toContain("Table #7 · #0042");
  expect(await card("receipt").textContent()).toContain("Paper out");

  await card("table-reset").getByRole("button", { name: "Discard" }).click();
  await card("table-reset").waitFor({ state: "detached" });
  await page.reload();
  await page.getByTestId("print-queue-page").waitFor();
  await expect.poll(async () => cards().evaluateAll((all) => all.map((c) => c.getAttribute("data-kind")))).toEqual(["payment", "kitchen-print", "receipt"]);
  // The header's badge counts what failed its last try.
  expect(await page.getByTestId("print-queue-badge").textContent()).toContain("3");
});
