// Printing from the console inside the real desktop shell: a store's printer is set up, tested, edited and
// removed on the printer settings page, and its test tickets come out of a fake printer, over the network
// and through a private CUPS queue; then a confirmed diner order prints its kitchen ticket through that
// queue. One shell runs the whole file; the tests follow one store's printers in order.
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { composeKitchenTicket } from "../../../app/printing/kitchenTicket";
import { TEST_ORDER } from "../../../app/printing/settings/printerForm";
import { artifacts } from "../lib/console";
import { PrinterRig } from "../lib/printerRig";
import {
  click,
  find,
  goTo,
  isShown,
  openConsoleInShell,
  registerStore,
  reload,
  screenshot,
  seeToast,
  type,
  waitFor,
  type Target,
} from "../lib/shellConsole";
import { readStack, uniqueEmail } from "../lib/stack";
import type { Session } from "../lib/webdriver";
import { call, findPlainItem, sql, stackEnv, submitDinerRound } from "../../../tools/bench-sync/harness.mjs";
import { DesktopHarness } from "./shellDesktop";

const KITCHEN_QUEUE = "Kitchen_Queue";
// Listed like a printer on a USB port, and taken away after it is chosen, as when it is unplugged.
const GONE_QUEUE = "Gone_Queue";

const rig = new PrinterRig();
const harness = new DesktopHarness();
const email = uniqueEmail("printing");
let session: Session;

const card = (name: string): Target => ({ css: "[data-printer-id]", text: name });
const option = (label: string): Target => ({ css: "[role=option]", text: label, exact: true });

async function choose(select: string, label: string): Promise<void> {
  await click(session, select);
  await click(session, option(label));
}

const dialogClosed = () =>
  waitFor("the dialog to close", async () => !(await isShown(session, "[role=dialog]")) || undefined);

async function closeDialog(): Promise<void> {
  await click(session, '[role=dialog] [aria-label="Close"]');
  await dialogClosed();
}

async function save(): Promise<void> {
  await click(session, 'button[aria-label="Save"]');
  expect(await seeToast(session, /Printer saved|Failed to save/)).toBe("success: Printer saved");
  await dialogClosed();
}

async function typeIpAddress(address: string): Promise<void> {
  const octets = address.split(".");
  for (const [index, octet] of octets.entries()) await type(session, `[aria-label="IP octet ${index + 1}"]`, octet);
}

/** Presses Test and answers the moments (as the console prints them) during which the ticket was made. */
async function pressTest(): Promise<string[]> {
  const started = Date.now();
  await click(session, { css: "button", text: "Test", exact: true });
  expect(await seeToast(session, /Test print sent|Print failed/)).toBe("success: Test print sent");
  // Tickets carry the minute in the store's zone and the console's language.
  return session.execute<string[]>(
    `const [from, to] = arguments; const out = [];
     const zone = JSON.parse(localStorage.getItem("m_vorel_merchant") || "{}").timezone || "UTC";
     const format = new Intl.DateTimeFormat(localStorage.getItem("app_language") || "en-US", { dateStyle: "medium", timeStyle: "short", timeZone: zone });
     for (let t = from - 60000; t <= to + 60000; t += 30000) out.push(format.format(new Date(t)));
     return out;`,
    started,
    Date.now(),
  );
}

/** The test ticket the console's own builder makes for `printerName`, at the time printed on `job`. */
function expectTestTicket(job: Buffer, printerName: string, moments: string[]): void {
  const printedAt = job.toString("latin1").match(/\nTime: ([^\n]*)\n/)?.[1];
  expect(moments).toContain(printedAt);
  const expected = composeKitchenTicket(TEST_ORDER, { printerName, targetRound: null, printedAt: printedAt! });
  expect(job.equals(Buffer.from(expected!, "latin1"))).toBe(true);
}

/** A diner's first order at the store's first table, as the diner app sends it; answers the order's id. */
async function dinerOrder(quantity: number): Promise<string> {
  const env = stackEnv();
  // The address is one this file made up, so it can stand in the statement as it is.
  const token = await sql(`SELECT t.qr_code_token FROM tables t JOIN merchants m ON m.id = t.merchant_id
    JOIN auth.users u ON u.id = m.owner_id WHERE u.email = '${email}' AND t.is_active ORDER BY t.table_number LIMIT 1;`);
  const itemId = findPlainItem(await call(env, "/db/v1/rpc/diner_get_table", { p_token: token }));
  return submitDinerRound(env, token, itemId, quantity);
}

/** The store's printer record of that name as the backend keeps it: the named columns, joined by "|". */
function storedPrinter(name: string, columns: string): Promise<string> {
  return sql(`SELECT ${columns} FROM printers p JOIN merchants m ON m.id = p.merchant_id JOIN auth.users u ON u.id = m.owner_id
              WHERE u.email = '${email}' AND p.name = '${name}';`);
}

async function listShowsNoPrinters(): Promise<void> {
  await find(session, { text: "No Printers Found", exact: true }, 30_000);
  expect(await session.execute<number>("return document.querySelectorAll('[data-printer-id]').length")).toBe(0);
}

beforeAll(async () => {
  const stack = readStack();
  await rig.start();
  rig.cups.addRawQueue(KITCHEN_QUEUE, rig.deviceUri);
  rig.cups.addRawQueue(GONE_QUEUE, "usb://Vorel/Receipt?serial=E2E1");
  await harness.start(rig.cups.env);
  ({ session } = await openConsoleInShell(harness, stack));
  await registerStore(session, email, "Shell Print Kitchen");
  await goTo(session, "/printer-settings");
}, 180_000);

afterAll(async () => {
  await session?.delete();
  await harness.stop();
  await rig.stop();
});

describe("printers in the shell's console", () => {
  it("adds a network printer whose test ticket reaches the printer byte for byte", async () => {
    await listShowsNoPrinters();
    await click(session, { css: "button", text: "Add New Printer" });
    await find(session, { css: "[role=dialog] *", text: "New Printer", exact: true });
    await type(session, "#printer-name", "Pass Printer");
    await choose("#printer-location", "Kitchen");
    await typeIpAddress("127.0.0.1");
    await type(session, "#printer-port", String(rig.printer.port));

    const moments = await pressTest();
    const job = await rig.printer.waitForJob(1);
    expectTestTicket(job, "Pass Printer", moments);

    mkdirSync(artifacts, { recursive: true });
    const picture = join(artifacts, "shell-printing-test-ticket.png");
    const paper = rig.printer.render(1, picture);
    expect(paper).toContain("TABLE # TEST");
    expect(paper).toContain("1 x Test Item");
    expect(readFileSync(picture).subarray(1, 4).toString()).toBe("PNG");

    await save();
    await find(session, { css: "[data-printer-id]", text: "Kitchen • 127.0.0.1" });
    expect(await session.execute<string>("return document.querySelector('[data-printer-id]').textContent")).toContain(
      "Pass Printer",
    );
  }, 90_000);

  it("shows the printer settings page in light and dark", async () => {
    for (const theme of ["light", "dark"]) {
      await session.execute("localStorage.setItem('theme', arguments[0])", theme);
      await reload(session);
      await find(session, card("Pass Printer"), 30_000);
      await screenshot(session, `shell-printer-settings-${theme}`);
      // The header's icon-only refresh button must show its whole icon, not a sliver of it.
      const icon = await session.execute<[number, number]>(
        "const r = document.querySelector('button[aria-label=Refresh] svg').getBoundingClientRect(); return [r.width, r.height]",
      );
      expect(icon).toEqual([16, 16]);
      await click(session, card("Pass Printer"));
      await find(session, "#printer-name");
      await screenshot(session, `shell-printer-dialog-${theme}`);
      await closeDialog();
    }
    await session.execute("localStorage.setItem('theme', 'light')");
    await reload(session);
  }, 90_000);

  it("edits it into a USB printer that prints the same ticket through the spooler", async () => {
    await click(session, card("Pass Printer"), 30_000);
    await find(session, { css: "[role=dialog] *", text: "Edit Printer", exact: true });
    await type(session, "#printer-name", "Spooler Printer");
    await choose("#printer-connection", "USB");
    await find(session, "#printer-usb[role=combobox]", 20_000);
    await click(session, "#printer-usb");
    await find(session, option(`${GONE_QUEUE} (USB)`));
    await click(session, option(KITCHEN_QUEUE));

    const moments = await pressTest();
    expectTestTicket(await rig.printer.waitForJob(2), "Spooler Printer", moments);

    await save();
    await find(session, { css: "[data-printer-id]", text: "Kitchen • USB" });
    await find(session, card("Spooler Printer"));
    // The network address stays in the record, so switching back loses nothing.
    expect(await storedPrinter("Spooler Printer", "connection_type, usb_system_name, ip_address, port")).toBe(
      `USB|${KITCHEN_QUEUE}|127.0.0.1|${rig.printer.port}`,
    );
  }, 90_000);

  it("reports the spooler's failure for a USB printer the system no longer has", async () => {
    await click(session, card("Spooler Printer"));
    await find(session, "#printer-usb[role=combobox]", 20_000);
    await choose("#printer-usb", `${GONE_QUEUE} (USB)`);
    rig.cups.removeQueue(GONE_QUEUE);
    const before = rig.printer.jobCount();

    await click(session, { css: "button", text: "Test", exact: true });
    const status = await seeToast(session, /Test print sent|Print failed/);
    expect(status).toMatch(new RegExp(`^error: Print failed: Failed to open printer '${GONE_QUEUE}'`));
    expect(rig.printer.jobCount()).toBe(before);
    await closeDialog();
  }, 60_000);

  it("deletes the printer, and it stays gone after a reload and a fresh read", async () => {
    await click(session, card("Spooler Printer"));
    await click(session, { css: "button", text: "Delete Printer", exact: true });
    await find(session, { css: "[role=dialog] *", text: "Delete Printer?", exact: true });
    await click(session, { css: "[role=dialog] button", text: "Delete", exact: true });
    expect(await seeToast(session, /Printer deleted|Failed to delete/)).toBe("success: Printer deleted");
    await listShowsNoPrinters();
    expect(await storedPrinter("Spooler Printer", "is_active")).toBe("f");

    await reload(session);
    await listShowsNoPrinters();
    // A printer added elsewhere marks the fresh read's arrival; the deleted one must not come back with it.
    await sql(`INSERT INTO printers (merchant_id, name, location, connection_type, ip_address, port, is_auto_print)
               SELECT m.id, 'Bar Printer', 'FRONT', 'NETWORK', '127.0.0.1', '9100', false
               FROM merchants m JOIN auth.users u ON u.id = m.owner_id WHERE u.email = '${email}';`);
    await click(session, 'button[aria-label="Refresh"]');
    await find(session, card("Bar Printer"), 30_000);
    expect(await session.execute<string[]>("return [...document.querySelectorAll('[data-printer-id]')].map((e) => e.textContent)")).toEqual([
      expect.stringContaining("Bar Printer"),
    ]);
    // Removed elsewhere too, the next fresh read empties the list again.
    await sql(`UPDATE printers SET is_active = false WHERE name = 'Bar Printer' AND merchant_id =
               (SELECT m.id FROM merchants m JOIN auth.users u ON u.id = m.owner_id WHERE u.email = '${email}');`);
    await click(session, 'button[aria-label="Refresh"]');
    await listShowsNoPrinters();
  }, 60_000);

  it("prints a confirmed order's kitchen ticket on an auto-print USB printer, as a picture", async () => {
    await click(session, { css: "button", text: "Add New Printer" });
    await type(session, "#printer-name", "Line Printer");
    await choose("#printer-location", "Kitchen");
    await choose("#printer-connection", "USB");
    await find(session, "#printer-usb[role=combobox]", 20_000);
    await choose("#printer-usb", KITCHEN_QUEUE);
    await click(session, '[role=switch][aria-label="Auto-print Orders"]');
    await save();
    await find(session, { css: "[data-printer-id]", text: "AUTO" });

    const printed = rig.printer.jobCount();
    const orderId = await dinerOrder(2);
    await goTo(session, "/home");
    const orderCard = `[data-testid=home-page] [data-order-id="${orderId}"]`;
    await find(session, { css: orderCard, text: "PENDING" }, 20_000);
    await click(session, { css: `${orderCard} button`, text: "Confirm", exact: true });
    const job = await rig.printer.waitForJob(printed + 1);

    const [table, number, item] = (
      await sql(`SELECT o.table_number, o.order_number, i.item_name FROM orders o JOIN order_items i ON i.order_id = o.id
                 WHERE o.id = '${orderId}';`)
    ).split("|");
    const text = job.toString("latin1");
    const printedAt = text.match(/\nTime: ([^\n]*)\n/)?.[1] ?? "";
    const order = { table_number: table, order_number: number, order_items: [{ item_name: item, quantity: 2, submission_round: 1 }] };
    const expected = composeKitchenTicket(order, { printerName: "Line Printer", targetRound: null, printedAt });
    expect(text).toBe(expected);

    const picture = join(artifacts, "shell-printing-kitchen-ticket.png");
    expect(rig.printer.render(printed + 1, picture)).toContain(`2 x ${item}`);
    expect(readFileSync(picture).subarray(1, 4).toString()).toBe("PNG");
    await waitFor("the printed round on the server", async () =>
      (await sql(`SELECT last_printed_round FROM orders WHERE id = '${orderId}';`)) === "1" || undefined,
    );
  }, 90_000);
});
