// A service shift in the console inside the real desktop shell: a diner's order arrives live, is confirmed
// with its kitchen ticket printed on a network printer (the fake printer on a loopback port), re-opened by
// a second round, and confirmed again while the backend is out of reach. The shell reaches the backend
// through a loopback proxy the test closes and reopens, so the shared backend itself keeps running.
import { mkdirSync, statSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { artifacts } from "../lib/console";
import {
  click, find, goTo, openConsoleInShell, recordedSounds, recordSounds, recordToasts, reload, screenshot, signIn, toastShown, waitFor, waitForDashboard, waitForLive,
} from "../lib/shellConsole";
import { readStack } from "../lib/stack";
import type { Session } from "../lib/webdriver";
import { call, createStore, findPlainItem, sql, stackEnv, submitDinerRound } from "../../../tools/bench-sync/harness.mjs";
import { LoopbackProxy } from "../lib/loopbackProxy";
import { FakePrinter } from "../lib/printerRig";
import { DesktopHarness } from "./shellDesktop";

/** The fake network printer on a port of its own; its jobs land in `out` as .bin, .txt and .png. */
const NEW_ORDER_SOUND = fileURLToPath(new URL("../../../ui-assets/new_order.mp3", import.meta.url));

const harness = new DesktopHarness();
const printer = new FakePrinter();
let proxy: LoopbackProxy;
let env: Record<string, string>;
let session: Session;
let tableToken: string;
let itemId: string;

const submitRound = (quantity: number): Promise<string> => submitDinerRound(env, tableToken, itemId, quantity);

const serverOrder = async (orderId: string) => {
  const [status, printedRound] = (await sql(`SELECT status, last_printed_round FROM orders WHERE id = '${orderId}';`)).split("|");
  return { status, printedRound: Number(printedRound) };
};

const order = (orderId: string, within = "") => `${within} [data-order-id="${orderId}"]`.trim();

/** The paper of the first `count` jobs as text, each also kept as a picture among the artefacts. */
const waitForTickets = async (count: number): Promise<string[]> => {
  await printer.waitForJob(count);
  mkdirSync(artifacts, { recursive: true });
  return Array.from({ length: count }, (_, i) => printer.render(i + 1, join(artifacts, `shell-orders-ticket-${i + 1}.png`)));
};

const sounds = () => recordedSounds(session);

beforeAll(async () => {
  env = stackEnv();
  const stack = readStack();
  const store = await createStore(env, "e2e-shell-orders");
  const [token] = (await sql(`SELECT qr_code_token FROM tables WHERE merchant_id = '${store.merchantId}' AND is_active ORDER BY table_number LIMIT 1;`)).split("\n");
  tableToken = token!.trim();
  itemId = findPlainItem(await call(env, "/db/v1/rpc/diner_get_table", { p_token: tableToken }));

  await printer.start();
  // The printer reaches the console as data it syncs at sign-in, as one set up on another till would.
  await sql(`INSERT INTO printers (merchant_id, name, location, connection_type, ip_address, port, is_auto_print)
             VALUES ('${store.merchantId}', 'Kitchen', 'KITCHEN', 'NETWORK', '127.0.0.1', '${printer.port}', true);`);

  proxy = new LoopbackProxy(new URL(stack.backendUrl));
  await proxy.open();
  await harness.start();
  ({ session } = await openConsoleInShell(harness, stack, `http://127.0.0.1:${proxy.port}`));
  await signIn(session, store.email, store.password);
  await find(session, { testId: "merchant-layout" }, 30_000);
  await goTo(session, "/home");
  await find(session, { testId: "home-page" });
  await recordSounds(session);
  await waitForLive(session);
}, 180_000);

afterAll(async () => {
  await session?.delete();
  await harness.stop();
  await printer.stop();
  await proxy?.close();
});

describe("a service shift in the shell", () => {
  let orderId: string;

  it("shows a diner's order live with its alert on the dashboard, the list and the board", async () => {
    orderId = await submitRound(2);
    await find(session, { css: "[role=alert]", text: "New order received!" }, 15_000);
    const [sound] = await waitFor("the alert sound", async () => {
      const recorded = await sounds();
      return recorded.length > 0 && recorded[0]!.outcome !== "pending" ? recorded : undefined;
    }, 10_000);
    expect(sound).toMatchObject({ outcome: "playing", error: null });
    // The shell's web view plays media only from a blob: the blob must hold the new-order sound.
    expect(sound!.src).toMatch(/^blob:vorel:\/\/app\//);
    const bytes = await session.executeAsync<number>("return (await (await fetch(args[0])).arrayBuffer()).byteLength", sound!.src);
    expect(bytes).toBe(statSync(NEW_ORDER_SOUND).size);

    await find(session, { css: order(orderId, "[data-testid=home-page]"), text: "PENDING" }, 15_000);
    await goTo(session, "/orders");
    await find(session, { css: order(orderId, "[data-testid=orders-list]"), text: "PENDING" });
    await goTo(session, "/orders/kanban");
    await find(session, order(orderId, "[data-column=pending]"));
  });

  it("confirms with a kitchen ticket of round 1, and a new round brings the order back to PENDING", async () => {
    await goTo(session, "/orders");
    await click(session, order(orderId, "[data-testid=orders-list]"));
    await find(session, "[data-testid=order-detail-embedded] [data-round]");
    await recordToasts(session);
    await click(session, { css: "[data-testid=order-detail-embedded] button", text: "Confirm", exact: true });
    await toastShown(session, "Order marked as CONFIRMED");
    await waitFor("the server's CONFIRMED", async () => (await serverOrder(orderId)).status === "CONFIRMED" || undefined, 15_000);
    await find(session, { css: order(orderId, "[data-testid=orders-list]"), text: "CONFIRMED" });
    const [ticket] = await waitForTickets(1);
    expect(ticket).toContain("[ ROUND 1 ]");

    await submitRound(3);
    await find(session, { css: order(orderId, "[data-testid=orders-list]"), text: "PENDING" }, 15_000);
    await click(session, order(orderId, "[data-testid=orders-list]"));
    await waitFor("both rounds in the detail", async () =>
      (await session.execute<string[]>(
        "return [...document.querySelectorAll('[data-testid=order-detail-embedded] [data-round]')].map((e) => e.dataset.round)",
      )).join() === "2,1" || undefined,
    );
  });

  it("confirms at once while the backend is out of reach, prints only round 2, and reaches the server once it is back", async () => {
    await goTo(session, "/home");
    const card = order(orderId, "[data-testid=home-page]");
    await find(session, { css: card, text: "PENDING" });
    await proxy.close();
    await click(session, { css: `${card} button`, text: "Confirm", exact: true });
    await find(session, { css: card, text: "CONFIRMED" }, 5_000);
    const tickets = await waitForTickets(2);
    expect((await serverOrder(orderId)).status).toBe("PENDING");
    expect(tickets[1]).toContain("[ ROUND 2 ]");
    expect(tickets[1]).not.toContain("[ ROUND 1 ]");

    await proxy.open();
    await waitFor("the server's CONFIRMED", async () => (await serverOrder(orderId)).status === "CONFIRMED" || undefined, 90_000);
    // The printed round travels with the status, so a later round never reprints round 2.
    await waitFor("the printed round on the server", async () => (await serverOrder(orderId)).printedRound === 2 || undefined, 30_000);
    expect(printer.jobCount()).toBe(2);
  }, 150_000);
});

describe("screens for review", () => {
  it("captures the order pages in both themes", async () => {
    const pages: [string, string, (() => Promise<unknown>)?][] = [
      ["/home", "home-page", () => waitForDashboard(session)],
      ["/orders", "orders-page", () => click(session, "[data-testid=orders-list] [data-order-id]")],
      ["/orders/kanban", "kanban-board"],
    ];
    for (const theme of ["light", "dark"]) {
      await session.execute("localStorage.setItem('theme', arguments[0])", theme);
      await reload(session);
      await find(session, { testId: "merchant-layout" }, 30_000);
      for (const [route, testId, prepare] of pages) {
        await goTo(session, route);
        await find(session, { testId });
        await prepare?.();
        await screenshot(session, `shell-orders${route.replace(/\//g, "-")}-${theme}`);
      }
    }
  }, 120_000);
});
