// Settling orders at the counter in the real desktop shell: a confirmed diner order paid in cash from the
// order page with the keypad, its receipt printed on the front desk's network printer (the fake printer)
// and the table freed; a bill split equally between three guests paid share by share, its receipts adding up
// to the order, after which the order's checkout opens as paid; and a quantity edit
// saved while the backend is out of reach, which reaches the server once it is back.
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { composeReceipt } from "../../../app/printing/receipt";
import { artifacts } from "../lib/console";
import { LoopbackProxy } from "../lib/loopbackProxy";
import { FakePrinter } from "../lib/printerRig";
import { click, find, goTo, isShown, openConsoleInShell, reload, screenshot, seeToast, signIn, waitFor, waitForRoute } from "../lib/shellConsole";
import { readStack } from "../lib/stack";
import type { Session } from "../lib/webdriver";
import { call, createStore, findPlainItem, sql, stackEnv, submitDinerRound } from "../../../tools/bench-sync/harness.mjs";
import { DesktopHarness } from "./shellDesktop";

const harness = new DesktopHarness();
const printer = new FakePrinter();
let proxy: LoopbackProxy;
let env: Record<string, string>;
let session: Session;
let merchantId: string;
// One diner order per test, each at a table of its own, placed before sign-in so the boot sync brings them.
const orders = { cash: "", split: "", quantity: "", screens: "", items: "" };
const row = async (statement: string): Promise<string[]> => (await sql(statement)).split("|");
const checkout = "[data-testid=checkout-page]";
/** Money as the checkout shows it: whole amounts without decimals. */
const compact = (amount: number): string => (Number.isInteger(amount) ? String(amount) : amount.toFixed(2));

const text = (css: string) => session.execute<string>("return document.querySelector(arguments[0])?.textContent ?? ''", css);
const keys = async (...pressed: string[]) => {
  for (const key of pressed) await click(session, `${checkout} [data-key="${key}"]`);
};

/** Opens the split dialog and waits until it stands still, so clicks land where its panels are. */
async function openSplitDialog(): Promise<void> {
  await click(session, "[data-testid=split-bill]");
  await waitFor("the split dialog to settle", () =>
    session.execute<boolean>(
      "const d = document.querySelector('[role=dialog]'); return !!d && getComputedStyle(d).opacity === '1' && d.getAnimations({ subtree: true }).length === 0",
    ));
}

/** Leaves the split dialog through one of its buttons and waits until its overlay is gone. */
async function closeSplitDialog(button: string): Promise<void> {
  await click(session, { css: "[role=dialog] button", text: button, exact: true });
  await waitFor("the split dialog to close", async () => !(await isShown(session, "[role=dialog]")) || undefined);
}

/** The receipt the console's own builder makes for one payment row, at the time printed on `job`. */
async function expectedReceipt(job: Buffer, orderId: string, paymentId: string, tendered: number | null = null): Promise<string> {
  const printedAt = job.toString("utf8").match(/\nDate: ([^\n]*)\n/)?.[1] ?? "";
  const merchant = JSON.parse(await sql(`SELECT json_build_object('name', name, 'address', address, 'phone', phone, 'taxes', taxes) FROM merchants WHERE id = '${merchantId}';`));
  const order = JSON.parse(await sql(`SELECT json_build_object('table_number', o.table_number, 'order_number', o.order_number,
      'order_items', (SELECT json_agg(i ORDER BY i.created_at, i.id) FROM order_items i WHERE i.order_id = o.id)) FROM orders o WHERE o.id = '${orderId}';`));
  const [method, share, tax, discount, tip, amount] = (await row(`SELECT method, share_base, tax_amount, discount, tip, amount FROM payments WHERE id = '${paymentId}';`)).map((v) => v.trim());
  return composeReceipt(
    { ...order, total_amount: Number(amount) + Number(tip) },
    { merchant, paymentMethod: method, currencySymbol: "$", subtotal: Number(share), tax: Number(tax), discount: Number(discount), tipAmount: Number(tip), tendered, printedAt },
  );
}

beforeAll(async () => {
  env = stackEnv();
  const stack = readStack();
  const store = await createStore(env, "e2e-shell-checkout");
  merchantId = store.merchantId;
  const tokens = (await sql(`SELECT qr_code_token FROM tables WHERE merchant_id = '${merchantId}' AND is_active ORDER BY table_number;`)).split("\n").map((t) => t.trim());
  const itemId = findPlainItem(await call(env, "/db/v1/rpc/diner_get_table", { p_token: tokens[0] }));
  // A fixed fee besides the percentage: each share of a split carries its part of it, never the whole fee.
  await sql(`UPDATE merchants SET taxes = '[{"name":"VAT","type":"PERCENTAGE","value":10},{"name":"Fee","type":"FIXED","value":2}]' WHERE id = '${merchantId}';`);
  const quantities = { cash: 2, split: 3, quantity: 1, screens: 2, items: 2 };
  for (const [i, name] of (["cash", "split", "quantity", "screens", "items"] as const).entries()) {
    orders[name] = await submitDinerRound(env, tokens[i]!, itemId, quantities[name]);
  }

  await printer.start();
  await sql(`INSERT INTO printers (merchant_id, name, location, connection_type, ip_address, port, is_auto_print, is_active)
             VALUES ('${merchantId}', 'Front Desk', 'FRONT', 'NETWORK', '127.0.0.1', '${printer.port}', true, true);`);

  proxy = new LoopbackProxy(new URL(stack.backendUrl));
  await proxy.open();
  await harness.start();
  ({ session } = await openConsoleInShell(harness, stack, `http://127.0.0.1:${proxy.port}`));
  await signIn(session, store.email, store.password);
  await find(session, { testId: "merchant-layout" }, 30_000);
}, 180_000);

afterAll(async () => {
  await session?.delete();
  await harness.stop();
  await printer.stop();
  await proxy?.close();
});

describe("checkout at the counter", () => {
  it("pays a confirmed order in cash with the keypad, prints the builder's receipt and frees the table", async () => {
    const orderId = orders.cash;
    await goTo(session, "/orders");
    const listed = `[data-testid=orders-list] [data-order-id="${orderId}"]`;
    await click(session, listed, 20_000);
    await click(session, { css: "[data-testid=order-detail-embedded] button", text: "Confirm", exact: true });
    await waitFor("the server's CONFIRMED", async () => (await sql(`SELECT status FROM orders WHERE id = '${orderId}';`)) === "CONFIRMED" || undefined, 15_000);
    await click(session, listed);
    await click(session, { css: "[data-testid=order-detail-embedded] button", text: "Complete & Pay", exact: true });
    await waitForRoute(session, `/checkout/${orderId}`);

    const [total] = await row(`SELECT total_amount FROM orders WHERE id = '${orderId}';`);
    await find(session, { css: "[data-testid=pay-button]", text: `Complete & Pay $${compact(Number(total))}` });
    await click(session, `${checkout} [data-method=CASH]`);
    await click(session, "[data-testid=tendered-input]");
    await keys("Clear", "5", "0");
    expect(await session.execute<string>("return document.querySelector('[data-testid=tendered-input]').value")).toBe("50");
    await find(session, { css: "[data-testid=change-due]", text: `$${compact(Math.round((50 - Number(total)) * 100) / 100)}`, exact: true });
    await click(session, "[data-testid=pay-button]");
    expect(await seeToast(session, /Payment (successful|failed)/)).toBe("success: Payment successful via Cash");
    await waitForRoute(session, "/orders");

    const job = await printer.waitForJob(1);
    const [paymentId, amount] = await row(`SELECT id, amount FROM payments WHERE order_id = '${orderId}';`);
    expect(Number(amount)).toBe(Number(total));
    expect(job.equals(Buffer.from(await expectedReceipt(job, orderId, paymentId!, 50), "utf8"))).toBe(true);
    mkdirSync(artifacts, { recursive: true });
    const picture = join(artifacts, "shell-checkout-receipt.png");
    expect(printer.render(1, picture)).toContain(`TOTAL: $${total}`);
    expect(readFileSync(picture).subarray(1, 4).toString()).toBe("PNG");

    expect(await row(`SELECT paid, status FROM orders WHERE id = '${orderId}';`)).toEqual(["t", "COMPLETED"]);
    const [tableStatus, session_] = await row(`SELECT t.status, coalesce(t.current_session_id::text, 'none') FROM tables t
                                              JOIN orders o ON o.table_id = t.id WHERE o.id = '${orderId}';`);
    expect([tableStatus, session_]).toEqual(["AVAILABLE", "none"]);
    await find(session, { css: listed, text: "COMPLETED" }, 20_000);
  }, 120_000);

  it("splits a bill equally between three guests, each share its own payment and receipt, adding up to the order with a fixed tax", async () => {
    const orderId = orders.split;
    await goTo(session, `/checkout/${orderId}`);
    await find(session, checkout);
    await openSplitDialog();
    await click(session, { css: "[role=dialog] button", text: "Split Equally" });
    await click(session, "[role=dialog] button[aria-label=Increase]");
    await find(session, { css: "[data-testid=split-guests]", text: "3", exact: true });
    await closeSplitDialog("Split Bill");
    // The split divides the bill; each share is paid in cash, like any payment.
    await click(session, `${checkout} [data-method=CASH]`);

    const printed = printer.jobCount();
    for (let share = 1; share <= 3; share++) {
      await click(session, "[data-testid=pay-button]");
      const expected = share < 3 ? "success: Share paid via Cash" : "success: Payment successful via Cash";
      expect(await seeToast(session, /Share paid|Payment (successful|failed)/)).toBe(expected);
      await printer.waitForJob(printed + share);
      if (share < 3) await find(session, "[data-testid=checkout-progress]");
    }
    await waitForRoute(session, "/orders");
    const [count, shares, paid, subtotal] = await row(`SELECT count(p.id), sum(p.share_base), o.paid, o.subtotal FROM orders o
                                                      JOIN payments p ON p.order_id = o.id WHERE o.id = '${orderId}' GROUP BY o.id;`);
    expect([count, shares, paid]).toEqual(["3", subtotal, "t"]);
    expect(await sql(`SELECT string_agg(DISTINCT method, ',') FROM payments WHERE order_id = '${orderId}';`)).toBe("CASH");
    const receipts = await Promise.all([1, 2, 3].map(async (n) => (await printer.waitForJob(printed + n)).toString("utf8")));
    const totals = receipts.map((r) => Math.round(Number(r.match(/TOTAL: \$([0-9.]+)/)?.[1]) * 100));
    const whole = Math.round(Number(subtotal) * 100) + Math.round(Number(subtotal) * 10) + 200;
    expect(totals.reduce((a, b) => a + b, 0)).toBe(whole);
    expect(Math.round(Number(await sql(`SELECT sum(amount) FROM payments WHERE order_id = '${orderId}';`)) * 100)).toBe(whole);
    receipts.forEach((r, i) => {
      expect(r).toContain(`Equal share ${i + 1} of 3`);
      expect(r).toContain("Paid via: Cash");
    });
    expect(receipts[2]).toContain("Order paid in full");
    expect(await row(`SELECT t.status, coalesce(t.current_session_id::text, 'none') FROM tables t JOIN orders o ON o.table_id = t.id WHERE o.id = '${orderId}';`))
      .toEqual(["AVAILABLE", "none"]);
  }, 120_000);

  it("splits by items: one guest pays one of the two dishes of a line, its receipt lists just that, the rest pays the order", async () => {
    const orderId = orders.items;
    await goTo(session, `/checkout/${orderId}`);
    await find(session, checkout);
    await openSplitDialog();
    await click(session, { css: "[role=dialog] button", text: "Split by Items" });
    await click(session, "[role=dialog] [data-item-line] button[aria-label=Increase]");
    await find(session, { css: "[role=dialog] [data-item-chosen]", text: "1", exact: true });
    await closeSplitDialog("Split Bill");
    await click(session, `${checkout} [data-method=CASH]`);
    const printed = printer.jobCount();
    await click(session, "[data-testid=pay-button]");
    expect(await seeToast(session, /Share paid|Payment (successful|failed)/)).toBe("success: Share paid via Cash");
    const share = (await printer.waitForJob(printed + 1)).toString("utf8");
    expect(share).toMatch(/\n\S*1 x \$/);
    expect(share).toContain("Balance due:");
    expect(await sql(`SELECT string_agg(paid_quantity::text || '/' || quantity, ',') FROM order_items WHERE order_id = '${orderId}';`)).toBe("1/2");

    // What is left is paid as one.
    await openSplitDialog();
    await closeSplitDialog("One payment");
    await click(session, "[data-testid=pay-button]");
    expect(await seeToast(session, /Share paid|Payment (successful|failed)/)).toBe("success: Payment successful via Cash");
    await waitForRoute(session, "/orders");
    const [paid, sum, total] = await row(`SELECT o.paid, sum(p.amount), o.subtotal FROM orders o JOIN payments p ON p.order_id = o.id WHERE o.id = '${orderId}' GROUP BY o.id;`);
    expect(paid).toBe("t");
    expect(Math.round(Number(sum) * 100)).toBe(Math.round(Number(total) * 100) + Math.round(Number(total) * 10) + 200);
  }, 120_000);

  it("opens a paid order's checkout as paid: its payments and receipts again, and no pay button", async () => {
    await goTo(session, `/checkout/${orders.split}`);
    await find(session, "[data-testid=checkout-paid]");
    expect(await text("[data-testid=checkout-status]")).toBe("Paid");
    expect(await isShown(session, "[data-testid=pay-button]")).toBe(false);
    expect(await session.execute<number>("return document.querySelectorAll('[data-testid=paid-amount]').length")).toBe(3);
    const before = printer.jobCount();
    await click(session, "[data-testid=reprint-receipt]");
    expect((await printer.waitForJob(before + 1)).toString("utf8")).toContain("REPRINT");
  }, 60_000);

  it("saves a quantity edit while the backend is out of reach and stores it once it is back", async () => {
    const orderId = orders.quantity;
    await goTo(session, "/orders");
    await click(session, `[data-testid=orders-list] [data-order-id="${orderId}"]`, 20_000);
    const detail = "[data-testid=order-detail-embedded]";
    await find(session, `${detail} [data-stepper]`);
    await proxy.close();
    await click(session, `${detail} [data-stepper] button[aria-label=Increase]`);
    await find(session, { css: `${detail} [data-quantity]`, text: "2", exact: true });
    await click(session, { css: `${detail} button`, text: "Save Changes", exact: true });
    expect(await seeToast(session, /Changes saved|Failed to save/)).toBe("success: Changes saved successfully");
    expect(await sql(`SELECT quantity FROM order_items WHERE order_id = '${orderId}';`)).toBe("1");

    await proxy.open();
    await waitFor("the new quantity on the server", async () =>
      (await sql(`SELECT quantity FROM order_items WHERE order_id = '${orderId}';`)) === "2" || undefined, 90_000);
    const [unit, lineTotal, subtotal, tax, total] = (await row(`SELECT i.unit_price, i.line_total, o.subtotal, o.tax_amount, o.total_amount
                                                               FROM orders o JOIN order_items i ON i.order_id = o.id WHERE o.id = '${orderId}';`)).map(Number);
    expect(lineTotal).toBeCloseTo(unit! * 2, 2);
    expect(subtotal).toBe(lineTotal);
    expect(total).toBeCloseTo(subtotal! + tax!, 2);
    expect(tax).toBeCloseTo(Math.round(subtotal! * 10) / 100 + 2, 2);
  }, 150_000);
});

describe("screens for review", () => {
  it("captures the checkout page whole, with the split dialog open and with the discount on the keypad, in both themes", async () => {
    const orderId = orders.screens;
    for (const theme of ["light", "dark"]) {
      await session.execute("localStorage.setItem('theme', arguments[0])", theme);
      await reload(session);
      await find(session, { testId: "merchant-layout" }, 30_000);
      await goTo(session, `/checkout/${orderId}`);
      await find(session, "[data-testid=pay-button]");
      await screenshot(session, `shell-checkout-${theme}`);
      await openSplitDialog();
      await click(session, { css: "[role=dialog] button", text: "Split by Person" });
      await find(session, "[role=dialog] [data-person]");
      await screenshot(session, `shell-checkout-split-${theme}`);
      await click(session, { css: "[role=dialog] button", text: "Split by Items" });
      await find(session, "[role=dialog] [data-item-line]");
      await screenshot(session, `shell-checkout-items-${theme}`);
      await closeSplitDialog("One payment");
      await click(session, "[data-method=CASH]");
      await click(session, "[data-testid=discount-input]");
      await keys("1", "0");
      await find(session, { css: "[data-testid=checkout-rounds]", text: "Discount (10%)" });
      await screenshot(session, `shell-checkout-discount-${theme}`);
      // The state a checkout waiting on the terminal leaves the order in, as the live update brings it.
      await sql(`UPDATE orders SET terminal_due = total_amount WHERE id = '${orderId}';`);
      await goTo(session, `/checkout/${orderId}`);
      await find(session, "[data-testid=terminal-waiting]", 20_000);
      await screenshot(session, `shell-checkout-terminal-${theme}`);
      await sql(`UPDATE orders SET terminal_due = NULL WHERE id = '${orderId}';`);
      await goTo(session, `/checkout/${orders.split}`);
      await find(session, "[data-testid=checkout-paid]");
      await screenshot(session, `shell-checkout-paid-${theme}`);
    }
  }, 180_000);
});
