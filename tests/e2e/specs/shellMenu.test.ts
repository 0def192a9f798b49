// Taking a table's order at the menu page inside the real desktop shell: a combo with a required option
// and a kitchen note goes to the kitchen, its ticket arrives at the fake printer with both, and the order
// shows on the dashboard. Then the same while the backend is out of reach, with an item never opened
// before: its options come from the local store, the order is queued, reaches the server once when it is
// back and prints then.
import { copyFileSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { artifacts } from "../lib/console";
import { LoopbackProxy } from "../lib/loopbackProxy";
import { FakePrinter } from "../lib/printerRig";
import { click, find, goTo, isShown, openConsoleInShell, screenshot, screenshotsInBothThemes, signIn, type, waitFor } from "../lib/shellConsole";
import { backendUp, readStack, stopBackend, type Stack } from "../lib/stack";
import type { Session } from "../lib/webdriver";
import { createStore, sql, stackEnv } from "../../../tools/bench-sync/harness.mjs";
import { DesktopHarness } from "./shellDesktop";

const harness = new DesktopHarness();
const printer = new FakePrinter();
let proxy: LoopbackProxy;
let session: Session;
let trace: string;
let stack: Stack;
let merchantId: string;
let tableId: string;
let restartBackend: (() => Promise<void>) | null = null;

/** The item's card, found through the header's search box. */
const card = async (name: string) => {
  await type(session, "header input[type=search]", name);
  const id = (await sql(`SELECT id FROM items WHERE merchant_id = '${merchantId}' AND default_name = '${name}';`)).trim();
  const css = `[data-testid=menu-item][data-item-id="${id}"]`;
  await find(session, css);
  return css;
};
const option = async (group: string, name: string) =>
  (await sql(`SELECT o.id FROM modifier_options o JOIN modifier_groups g ON g.id = o.group_id
              WHERE g.merchant_id = '${merchantId}' AND g.name = '${group}' AND o.name = '${name}';`)).trim();

/** Lines of the table's orders on the server that carry `note`, as "quantity|modifier names". */
const serverLines = async (note: string): Promise<string[]> =>
  (await sql(`SELECT i.quantity || '|' || (SELECT string_agg(m->>'name', ',') FROM jsonb_array_elements(i.selected_modifiers) m)
              FROM order_items i JOIN orders o ON o.id = i.order_id
              WHERE o.table_id = '${tableId}' AND i.special_instructions = '${note}';`)).split("\n").filter(Boolean);

const owedPrints = () => session.executeAsync<string[]>("return (await window.api.getOwedPrints(args[0])).map((o) => o.order_id)", merchantId);

const queuedEntries = () =>
  session.executeAsync<number>(`
    const open = indexedDB.open("VorelOfflineDB");
    return await new Promise((resolve, reject) => {
      open.onerror = () => reject(open.error);
      open.onsuccess = () => {
        const count = open.result.transaction("syncQueue").objectStore("syncQueue").count();
        count.onsuccess = () => { resolve(count.result); open.result.close(); };
      };
    });`);

const ticket = async (index: number): Promise<string> => {
  await printer.waitForJob(index);
  mkdirSync(artifacts, { recursive: true });
  return printer.render(index, join(artifacts, `shell-menu-ticket-${index}.png`));
};

/** Adds the combo choosing `drink`, picks table 3 and writes `note` on the line. */
async function fillCart(drink: string, note: string, combo = "Classic Burger Combo") {
  await click(session, `${await card(combo)} [data-testid=menu-item-add]`);
  await find(session, { testId: "customize-dialog" });
  await click(session, `[data-testid=customize-dialog] [data-option-id="${await option("Combo Drink", drink)}"]`);
  await click(session, { testId: "customize-add" });
  await find(session, { css: "[data-testid=cart-lines]", text: `Combo Drink: ${drink}` });
  await noteAndTable(note);
}

/** Writes `note` on the cart's only line and picks table 3. */
async function noteAndTable(note: string) {
  await click(session, "[data-testid=cart-lines] [data-testid=line-edit]");
  await type(session, "[data-testid=line-note]", note);
  await click(session, { testId: "cart-table" });
  await click(session, '[data-testid=table-picker] [data-table-number="3"]');
  await find(session, { css: "[data-testid=cart-table]", text: "Table 3" });
  await waitFor("the table picker to close", () => session.execute<boolean>("return !document.querySelector('[data-testid=table-picker]')"));
}

beforeAll(async () => {
  const env = stackEnv();
  stack = readStack();
  const store = await createStore(env, "e2e-shell-menu");
  merchantId = store.merchantId;
  tableId = (await sql(`SELECT id FROM tables WHERE merchant_id = '${merchantId}' AND table_number = '3';`)).trim();
  // A required group whose minimum is 0 still needs one choice, at the console as at the backend.
  await sql(`UPDATE modifier_groups SET is_required = true, min_selections = 0 WHERE merchant_id = '${merchantId}' AND name = 'Combo Drink';`);
  await printer.start();
  await sql(`INSERT INTO printers (merchant_id, name, location, connection_type, ip_address, port, is_auto_print)
             VALUES ('${merchantId}', 'Kitchen', 'KITCHEN', 'NETWORK', '127.0.0.1', '${printer.port}', true);`);
  proxy = new LoopbackProxy(new URL(stack.backendUrl));
  await proxy.open();
  await harness.start();
  ({ session, trace } = await openConsoleInShell(harness, stack, `http://127.0.0.1:${proxy.port}`));
  await signIn(session, store.email, store.password);
  await find(session, { testId: "merchant-layout" }, 30_000);
}, 180_000);

afterEach(async (context) => {
  if (context.task.result?.state !== "fail" || !session) return;
  const name = `shell-menu-failed-${context.task.name.replace(/\W+/g, "-")}`;
  await screenshot(session, name).catch(() => undefined);
  mkdirSync(artifacts, { recursive: true });
  copyFileSync(trace, join(artifacts, `${name}.trace`));
});

afterAll(async () => {
  await restartBackend?.();
  await session?.delete();
  await harness.stop();
  await printer.stop();
  await proxy?.close();
});

describe("taking a table's order in the shell", () => {
  it("sends a combo with its option and note to the kitchen, and the order shows on the dashboard", async () => {
    await click(session, "nav a[href='#/menu']");
    await find(session, { testId: "menu-grid" }, 30_000);
    await fillCart("Iced Tea", "no ice please");
    await click(session, { testId: "submit-kitchen" });
    // No wait on the "Order created" toast: the live alert of the same order may replace it at once.
    const paper = await ticket(1);
    expect(paper).toContain("TABLE # 3");
    expect(paper).toContain("Classic Burger Combo");
    expect(paper).toContain("+ Iced Tea");
    expect(paper).toContain("NOTE: no ice please");
    expect(await serverLines("no ice please")).toEqual([expect.stringMatching(/^1\|.*Iced Tea/)]);
    await find(session, { css: "[data-testid=cart-table]", text: "Select table" });

    const orderId = (await sql(`SELECT id FROM orders WHERE table_id = '${tableId}';`)).trim();
    await goTo(session, "/home");
    await find(session, `[data-testid=home-page] [data-order-id="${orderId}"]`, 15_000);
  });

  it("takes an order with required options while the backend is stopped and delivers and prints it once when it is back", async () => {
    await goTo(session, "/menu");
    await find(session, { testId: "menu-grid" });
    restartBackend = stopBackend();
    await waitFor("the backend to stop", async () => !(await backendUp(stack)) || undefined);

    // Never opened before: its groups, their rules and the preselected size come from the local store.
    await fillCart("Cola", "offline round", "Crispy Chicken Sandwich Combo");
    await find(session, { css: "[data-testid=cart-lines]", text: "Combo Size: Regular" });
    await click(session, { testId: "submit-kitchen" });
    await find(session, { css: "[role=alert]", text: "the order is queued" });
    await find(session, { css: "[data-testid=connection-state][data-state=offline]", text: "1 waiting" });
    await waitFor("the queued order", async () => (await queuedEntries()) > 0 || undefined);
    expect(await serverLines("offline round")).toEqual([]);
    expect(printer.jobCount()).toBe(1);

    await restartBackend();
    restartBackend = null;
    await waitFor("the backend to answer", async () => (await backendUp(stack)) || undefined, 30_000);
    await waitFor("the order on the server", async () => (await serverLines("offline round")).length > 0 || undefined, 90_000);
    await waitFor("an empty queue", async () => (await queuedEntries()) === 0 || undefined, 30_000);
    // The kitchen gets its ticket once the server has numbered the order, and only one.
    const paper = await ticket(2);
    expect(paper).toContain("Crispy Chicken Sandwich Combo");
    expect(paper).toContain("+ Cola");
    expect(paper).toContain("NOTE: offline round");
    await waitFor("no kitchen print still owed", async () => (await owedPrints()).length === 0 || undefined, 30_000);
    expect(await serverLines("offline round")).toEqual([expect.stringMatching(/^1\|Regular,Cola$/)]);
    expect(printer.jobCount()).toBe(2);
  }, 180_000);

  it("no longer offers a group deleted in management, and the order for its item goes through", async () => {
    const sizeGroup = (await sql(`SELECT id FROM modifier_groups WHERE merchant_id = '${merchantId}' AND name = 'Combo Size';`)).trim();
    await goTo(session, "/modifier-manage");
    await click(session, '[data-group-card="Combo Size"]');
    await click(session, { css: "[role=dialog] button", text: "Delete Modifier Group" });
    await click(session, { css: "[role=dialog] button", text: "Delete", exact: true });
    await waitFor("the group's links removed", async () =>
      (await sql(`SELECT count(*) FROM item_modifier_groups WHERE modifier_group_id = '${sizeGroup}';`)).trim() === "0" || undefined);

    await goTo(session, "/menu");
    await click(session, `${await card("8-Piece Nuggets Combo")} [data-testid=menu-item-add]`);
    await find(session, '[data-testid=customize-dialog] [data-group-id]');
    expect(await isShown(session, `[data-testid=customize-dialog] [data-group-id="${sizeGroup}"]`)).toBe(false);
    await screenshotsInBothThemes(session, "shell-menu-customize-after-group-deleted");
    await click(session, { css: "[role=dialog] button", text: "Cancel", exact: true });
    await waitFor("the dialog to close", async () => !(await isShown(session, { testId: "customize-dialog" })) || undefined);

    await fillCart("Diet Cola", "size gone", "8-Piece Nuggets Combo");
    await click(session, { testId: "submit-kitchen" });
    await waitFor("the order on the server", async () => (await serverLines("size gone")).length > 0 || undefined, 30_000);
    expect(await serverLines("size gone")).toEqual(["1|Diet Cola"]);
  }, 120_000);

  it("shows a price changed while the item is in the cart, and the order charges that price", async () => {
    const fries = (await sql(`SELECT id FROM items WHERE merchant_id = '${merchantId}' AND default_name = 'French Fries';`)).trim();
    await goTo(session, "/menu");
    await click(session, `${await card("French Fries")} [data-testid=menu-item-add]`);
    await find(session, { css: "[data-testid=cart-lines] [data-testid=line-unit]", text: "1 x $2.99" });
    await noteAndTable("price check");

    await sql(`UPDATE items SET base_price = 3.49 WHERE id = '${fries}';`);
    await click(session, { testId: "menu-sync" });
    await find(session, { css: "[data-testid=line-standing]", text: "Price changed, was $2.99" }, 30_000);
    await find(session, { css: "[data-testid=cart-lines] [data-testid=line-unit]", text: "1 x $3.49" });
    await screenshotsInBothThemes(session, "shell-menu-cart-price-changed");

    await click(session, { testId: "submit-kitchen" });
    const charged = async () => (await sql(`SELECT i.unit_price FROM order_items i JOIN orders o ON o.id = i.order_id
      WHERE o.table_id = '${tableId}' AND i.special_instructions = 'price check';`)).trim();
    await waitFor("the order on the server", async () => (await charged()) || undefined, 30_000);
    expect(await charged()).toBe("3.49");
  }, 120_000);
});
