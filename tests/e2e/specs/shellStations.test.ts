// Kitchen stations in the real desktop shell, with a kitchen and a bar printer: staff keep the store's
// stations in settings, send a category to one (the item and printer editors name theirs); a confirmed round of a drink and two dishes prints the bar's ticket on the bar
// printer and the kitchen's on the kitchen printer, each naming its station; the kitchen display shows
// one station or all, and a station's bump leaves the other station's part of the round waiting. With
// courses, the main of that round is held (on its ticket and the display) until staff fire it; an
// item says which course it takes, and staff taking an order may send a line in another course.
import { copyFileSync, existsSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { artifacts } from "../lib/console";
import { FakePrinter } from "../lib/printerRig";
import {
  click, find, goTo, isShown, openConsoleInShell, screenshot, screenshotsInBothThemes, seeToast, signIn, type, waitFor, type ShellConsole,
} from "../lib/shellConsole";
import { readStack } from "../lib/stack";
import { call, createStore, sql, stackEnv } from "../../../tools/bench-sync/harness.mjs";
import { DesktopHarness } from "./shellDesktop";

const desktopLog = join(mkdtempSync(join(tmpdir(), "vorel-stations-")), "desktop.log");
process.env.VOREL_E2E_DESKTOP_LOG ??= desktopLog;

const harness = new DesktopHarness();
const kitchen = new FakePrinter();
const bar = new FakePrinter();
let env: Record<string, string>;
let shell: ShellConsole;
let merchantId: string;
let tableToken: string;
let orderId: string;

interface MenuItem {
  id: string;
  name: string;
  category_id?: string;
  modifier_groups: unknown[];
}

/** An item without modifiers from each named category of the diner's menu. */
async function plainItems(categories: string[]): Promise<MenuItem[]> {
  const menu = (await call(env, "/db/v1/rpc/diner_get_table", { p_token: tableToken })).menu;
  return categories.map((name) => {
    const category = menu.categories.find((c: { name: string }) => c.name === name);
    const item = menu.items.find((i: MenuItem) => i.category_id === category?.id && i.modifier_groups.length === 0);
    if (!item) throw new Error(`no plain item in ${name}`);
    return item;
  });
}

const ticketText = (job: Buffer) => job.toString("latin1");

beforeAll(async () => {
  env = stackEnv();
  const stack = readStack();
  const store = await createStore(env, "e2e-stations");
  merchantId = store.merchantId;
  tableToken = (await sql(`SELECT qr_code_token FROM tables WHERE merchant_id = '${merchantId}' AND is_active ORDER BY table_number LIMIT 1;`)).trim();
  await Promise.all([kitchen.start(), bar.start()]);
  await sql(`UPDATE merchants SET stations = '[{"id":"st-kitchen","name":"Kitchen"},{"id":"st-bar","name":"Bar"}]',
                              courses = '[{"id":"c-starters","name":"Starters"},{"id":"c-mains","name":"Mains"}]' WHERE id = '${merchantId}';
             UPDATE categories SET station_id = 'st-kitchen' WHERE merchant_id = '${merchantId}' AND default_name <> 'Drinks';
             UPDATE categories SET course_id = CASE default_name WHEN 'Sides' THEN 'c-starters' ELSE 'c-mains' END
              WHERE merchant_id = '${merchantId}' AND default_name IN ('Sides', 'Desserts');
             INSERT INTO printers (merchant_id, name, location, connection_type, ip_address, port, is_auto_print, is_active, station_id) VALUES
               ('${merchantId}', 'Line', 'KITCHEN', 'NETWORK', '127.0.0.1', '${kitchen.port}', true, true, 'st-kitchen'),
               ('${merchantId}', 'Taps', 'BAR', 'NETWORK', '127.0.0.1', '${bar.port}', true, true, 'st-bar');`);
  await harness.start();
  shell = await openConsoleInShell(harness, stack);
  await signIn(shell.session, store.email, store.password);
  await find(shell.session, { testId: "merchant-layout" }, 30_000);
  await find(shell.session, "html[data-gateway=connected]", 30_000);
}, 180_000);

afterAll(async () => {
  await shell?.session.delete();
  await harness.stop();
  await Promise.all([kitchen.stop(), bar.stop()]);
});

describe("kitchen stations in the shell", () => {
  beforeEach(({ onTestFailed }) => {
    onTestFailed(async () => {
      if (existsSync(desktopLog)) copyFileSync(desktopLog, join(artifacts, "shell-stations-failed.log"));
      await screenshot(shell.session, "shell-stations-failed").catch(() => undefined);
    });
  });

  it("keeps the store's stations in settings and sends a category to one", async () => {
    await goTo(shell.session, "/settings");
    await click(shell.session, "[data-settings-entry=stations]");
    await find(shell.session, "[data-testid=stations-editor] [data-entry=Bar]");
    await click(shell.session, "[data-testid=stations-editor] [data-add-entry]");
    await type(shell.session, "[data-testid=stations-editor] li:last-child input", "Grill");
    await click(shell.session, "[data-testid=stations-editor] [data-save-list]");
    expect(await seeToast(shell.session, /^Saved$/)).toBe("success: Saved");
    const stored = JSON.parse(await sql(`SELECT stations::text FROM merchants WHERE id = '${merchantId}';`));
    expect(stored.map((s: { name: string }) => s.name)).toEqual(["Kitchen", "Bar", "Grill"]);
    expect(stored.slice(0, 2).map((s: { id: string }) => s.id)).toEqual(["st-kitchen", "st-bar"]);
    await screenshotsInBothThemes(shell.session, "shell-stations-settings");

    // The drinks go to the bar, chosen in the category's editor.
    await goTo(shell.session, "/category-manage");
    await click(shell.session, '[data-category-card="Drinks"] [data-open-category]', 30_000);
    await click(shell.session, "[role=dialog] [data-station-picker] button");
    await click(shell.session, { css: "[role=option]", text: "Bar", exact: true });
    await screenshotsInBothThemes(shell.session, "shell-category-station");
    await click(shell.session, "[role=dialog] [data-save-category]");
    await waitFor("the drinks sent to the bar", async () =>
      (await sql(`SELECT station_id FROM categories WHERE merchant_id = '${merchantId}' AND default_name = 'Drinks';`)).trim() === "st-bar" || undefined);

    // An item may go elsewhere than its category; until then it says where its category sends it.
    await goTo(shell.session, "/item-manage");
    await click(shell.session, '[data-item-card="Apple Pie"]', 30_000);
    await find(shell.session, { css: "[role=dialog] [data-station-picker] button", text: "As its category (Kitchen)" });
    await find(shell.session, { css: "[role=dialog] [data-list-picker=course] button", text: "As its category (Mains)" });
    await screenshotsInBothThemes(shell.session, "shell-item-station");
    await shell.session.execute("window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))");
    await waitFor("the item editor to close", async () => !(await isShown(shell.session, "[role=dialog]")) || undefined);

    await goTo(shell.session, "/printer-settings");
    await click(shell.session, { css: "[data-printer-id]", text: "Bar (Bar)" }, 30_000);
    await find(shell.session, { css: "[role=dialog] #printer-station", text: "Bar" });
    await screenshotsInBothThemes(shell.session, "shell-printer-station");
    await shell.session.execute("window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))");
    await waitFor("the printer editor to close", async () => !(await isShown(shell.session, "[role=dialog]")) || undefined);
  });

  it("prints one ticket per station of a confirmed round, each on its station's printer", async () => {
    const [drink, dessert, side] = await plainItems(["Drinks", "Desserts", "Sides"]);
    const round = await call(env, "/db/v1/rpc/diner_submit_round", {
      p_token: tableToken, p_items: [drink, dessert, side].map((i) => ({ item_id: i!.id, quantity: 1 })), p_notes: "",
    });
    expect(round?.success).toBe(true);
    orderId = round.order_id;
    await goTo(shell.session, "/home");
    await click(shell.session, { css: `[data-testid=home-page] [data-order-id="${orderId}"] button`, text: "Confirm", exact: true }, 20_000);

    const barTicket = ticketText(await bar.waitForJob(1));
    const kitchenTicket = ticketText(await kitchen.waitForJob(1));
    expect(barTicket).toContain("STATION: BAR");
    expect(barTicket).toContain(`1 x ${drink!.name}`);
    expect(barTicket).not.toContain(dessert!.name);
    expect(kitchenTicket).toContain("STATION: KITCHEN");
    // The starter goes at once; the main is on the ticket as held, to be fired later.
    expect(kitchenTicket).toMatch(new RegExp(`1 x ${side!.name}\n[^]*HELD: MAINS\n[^]*  1 x ${dessert!.name}\n`));
    expect(kitchenTicket).not.toContain(drink!.name);
    await waitFor("the round recorded as printed", async () =>
      (await sql(`SELECT last_printed_round FROM orders WHERE id = '${orderId}';`)).trim() === "1" || undefined);
  });

  it("shows one station or all on the kitchen display, and bumps only the station shown", async () => {
    await goTo(shell.session, "/kitchen");
    const ticket = `[data-ticket^="${orderId}:1"]`;
    await find(shell.session, `[data-station-filter] [data-station="*"][aria-checked=true]`);
    await find(shell.session, { css: `${ticket} [data-line-station]`, text: "Bar" });

    await click(shell.session, `[data-station-filter] [data-station=st-bar]`);
    await find(shell.session, `[data-ticket="${orderId}:1:st-bar"]`);
    const barLines = await shell.session.execute<number>("return document.querySelectorAll(arguments[0]).length", `[data-ticket="${orderId}:1:st-bar"] li`);
    expect(barLines).toBe(1);
    await screenshotsInBothThemes(shell.session, "shell-kitchen-station-filter");

    await click(shell.session, `[data-bump="${orderId}:1:st-bar"]`);
    await waitFor("the bar's part to leave the bar's screen", async () => !(await isShown(shell.session, `[data-ticket="${orderId}:1:st-bar"]`)) || undefined);
    await click(shell.session, `[data-station-filter] [data-station=st-kitchen]`);
    await find(shell.session, `[data-ticket="${orderId}:1:st-kitchen"]`);
    const states = await sql(`SELECT string_agg(coalesce(station_id, '-') || ':' || preparation_status, ',' ORDER BY station_id, item_name) FROM order_items WHERE order_id = '${orderId}';`);
    expect(states.trim()).toBe("st-bar:READY,st-kitchen:PENDING,st-kitchen:PENDING");
    // The screen keeps its station after a reload.
    await shell.session.execute("location.reload()");
    await find(shell.session, `[data-station-filter] [data-station=st-kitchen][aria-checked=true]`, 30_000);
  });

  it("fires the held main from the kitchen display, which prints it then", async () => {
    const ticket = `[data-ticket="${orderId}:1:st-kitchen"]`;
    await find(shell.session, `${ticket} [data-held-course=c-mains]`, 30_000);
    await screenshotsInBothThemes(shell.session, "shell-kitchen-held-course");
    await click(shell.session, { css: `${ticket} [data-fire-course=c-mains]`, text: "Fire Mains", exact: true });
    expect(await seeToast(shell.session, /sent to the kitchen/)).toBe("success: Mains sent to the kitchen");
    const fired = ticketText(await kitchen.waitForJob(2));
    expect(fired).toContain("[ ROUND 2 ]");
    expect(fired).toMatch(/FIRE: MAINS\n[^]*1 x /);
    expect(fired).not.toContain("HELD:");
    await find(shell.session, `[data-ticket="${orderId}:2:st-kitchen"]`, 15_000);
    await waitFor("the fired round recorded as printed", async () =>
      (await sql(`SELECT last_printed_round FROM orders WHERE id = '${orderId}';`)).trim() === "2" || undefined);
    await screenshotsInBothThemes(shell.session, "shell-kitchen-fired-course");
  });

  it("sends a line taken at the console in the course staff chose, over its category's", async () => {
    const [dessert, side] = await plainItems(["Desserts", "Sides"]);
    const line = (item: MenuItem) => `[data-testid=cart-lines] [data-line-key="${item.id}"]`;
    await goTo(shell.session, "/menu");
    await find(shell.session, { testId: "menu-grid" }, 30_000);
    for (const item of [dessert!, side!]) {
      await type(shell.session, "header input[type=search]", item.name);
      await click(shell.session, `[data-testid=menu-item][data-item-id="${item.id}"] [data-testid=menu-item-add]`);
      await find(shell.session, line(item));
    }
    // Each line offers the store's courses with its own preselected; the dessert goes with the starters.
    await find(shell.session, `${line(side!)} [data-course=c-starters][aria-checked=true]`);
    await find(shell.session, `${line(dessert!)} [data-course=c-mains][aria-checked=true]`);
    await click(shell.session, `${line(dessert!)} [data-course=c-starters]`);
    await find(shell.session, `${line(dessert!)} [data-course=c-starters][aria-checked=true]`);
    await screenshotsInBothThemes(shell.session, "shell-menu-course-chooser");
    await click(shell.session, { testId: "cart-table" });
    await click(shell.session, '[data-testid=table-picker] [data-table-number="2"]');
    await find(shell.session, { css: "[data-testid=cart-table]", text: "Table 2" });
    await click(shell.session, { testId: "submit-kitchen" });

    const paper = ticketText(await kitchen.waitForJob(3));
    expect(paper).toContain(`1 x ${dessert!.name}`);
    expect(paper).toContain(`1 x ${side!.name}`);
    expect(paper).not.toContain("HELD:");
    const lines = await sql(`SELECT string_agg(i.item_name || ':' || i.course_id || ':' || i.course_held, ',' ORDER BY i.item_name)
                               FROM order_items i JOIN orders o ON o.id = i.order_id JOIN tables t ON t.id = o.table_id
                              WHERE o.merchant_id = '${merchantId}' AND t.table_number = '2';`);
    expect(lines.trim()).toBe([`${dessert!.name}:c-starters:false`, `${side!.name}:c-starters:false`].sort().join(","));
  });
});
