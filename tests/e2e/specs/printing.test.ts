// The printer settings page in the real desktop shell against the local stack: a network printer
// set up, tested on a loopback printer that keeps the exact bytes, saved and deleted; a USB printer
// the spooler does not know fails with the shell's own message.
import { writeFileSync } from "node:fs";
import { createServer, type Server } from "node:net";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
// @ts-expect-error plain ES module shared with the sync benchmark
import { call, createStore, sql, stackEnv } from "../../../tools/bench-sync/harness.mjs";
import type { Session } from "../lib/webdriver";
import { DesktopHarness, waitFor } from "./shellDesktop";

/** A network printer on loopback: every connection's bytes, in arrival order. */
async function startFakePrinter(): Promise<{ server: Server; port: number; jobs: Buffer[] }> {
  const jobs: Buffer[] = [];
  const server = createServer((socket) => {
    const chunks: Buffer[] = [];
    socket.on("data", (chunk) => chunks.push(chunk));
    socket.on("end", () => jobs.push(Buffer.concat(chunks)));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { server, port: (server.address() as { port: number }).port, jobs };
}

// In-page helpers: React reads typed text from input events, so values go in through the native setter.
const PAGE_HELPERS = `
  const byText = (selector, text) => [...document.querySelectorAll(selector)].find((el) => el.textContent.trim() === text);
  const setValue = (el, value) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(el, value);
    el.dispatchEvent(new Event("input", { bubbles: true }));
  };`;

const ESC = "\x1b";
const GS = "\x1d";

describe("printer settings in the desktop shell", () => {
  const harness = new DesktopHarness();
  let session: Session;
  let printer: Awaited<ReturnType<typeof startFakePrinter>>;
  let merchantId: string;

  const run = <T>(body: string, ...args: unknown[]) => session.execute<T>(`${PAGE_HELPERS}\n${body}`, ...args);
  const click = (selector: string, text: string) =>
    waitFor(`"${text}"`, () => run<boolean>("const el = byText(arguments[0], arguments[1]); el?.click(); return !!el;", selector, text));
  /** The toast's text; the toast is then dismissed so the next one cannot be mistaken for it. */
  const takeToast = async () => {
    const text = await waitFor("a toast", async () => (await run<string | null>("return document.querySelector('[role=alert]')?.textContent ?? null")) ?? undefined);
    await run("document.querySelector('[role=alert]')?.click()");
    await waitFor("the toast to go", () => run<boolean>("return !document.querySelector('[role=alert]')"));
    return text;
  };
  const fill = (selector: string, value: string) =>
    waitFor(selector, () => run<boolean>("const el = document.querySelector(arguments[0]); if (el) setValue(el, arguments[1]); return !!el;", selector, value));
  const choose = async (combo: string, option: string) => {
    await run("document.getElementById(arguments[0]).click()", combo);
    await click("[role=option]", option);
  };
  const openNewPrinter = async () => {
    await click("header button", "+ Add");
    await waitFor("the dialog", () => run<boolean>("return !!byText('[role=dialog] h2', 'New Printer')"));
  };

  beforeAll(async () => {
    // The shell must find no spooler queue of the machine: the USB case asks for a queue nobody has.
    process.env.CUPS_SERVER = join(harness.home, "no-cups.sock");
    await harness.start();
    const env = stackEnv();
    const store = await createStore(env, "e2e-print");
    merchantId = store.merchantId;
    const signedIn = await call(env, "/auth/v1/token?grant_type=password", { email: store.email, password: store.password });
    printer = await startFakePrinter();
    const config = join(harness.home, "deployment.json");
    writeFileSync(config, JSON.stringify({ url: env.VOREL_BACKEND_URL, anonKey: env.VOREL_ANON_KEY, webSocketUrl: env.VOREL_GATEWAY_URL }));
    session = await harness.openShell(join(harness.home, "printing.trace"), ["--config", config]);
    await waitFor("the main window", async () => ((await session.windowHandles()).length === 1 ? true : undefined));
    await session.switchToWindow((await session.windowHandles())[0]!);
    await session.execute("localStorage.setItem('m_vorel_sb_auth_token', arguments[0]); localStorage.setItem('app_language', 'en-US')", JSON.stringify(signedIn));
    await session.navigate("vorel://app/index.html#/printer-settings");
    await session.refresh();
    await waitFor("the empty printer list", () => run<boolean>("return !!byText('h3', 'No Printers Found')"), 60_000);
  }, 180_000);

  afterAll(async () => {
    await session?.delete();
    await harness.stop();
    await new Promise((resolve) => printer?.server.close(resolve));
  });

  it("tests a new network printer on the exact bytes, then saves and deletes it", async () => {
    await openNewPrinter();
    await fill("#printer-name", "Pass");
    for (const [i, octet] of ["127", "0", "0", "1"].entries()) await fill(`[aria-label="IP octet ${i + 1}"]`, octet);
    await fill("#printer-port", String(printer.port));
    await click("[role=dialog] button", "Test");
    expect(await takeToast()).toBe("Test print sent");

    const job = await waitFor("the ticket", () => printer.jobs[0]);
    const text = job.toString("latin1");
    const time = /Time: (.*)\n/.exec(text)?.[1] ?? "";
    expect(time).toMatch(/\d/);
    expect(text).toBe(
      `${ESC}@${ESC}a\x01${GS}!\x11${ESC}E\x01TABLE # TEST\n${GS}!\x00${ESC}E\x00` +
        `Printer: Pass\nOrder: #TEST-123\nTime: ${time}\n${"-".repeat(48)}\n\n` +
        `${ESC}a\x00${ESC}E\x01[ ROUND 1 ]\n${ESC}E\x001 x Test Item\n\n` +
        `${"-".repeat(48)}\n\n\n\n${GS}V\x00`,
    );

    await click("[role=dialog] button", "Save");
    expect(await takeToast()).toBe("Printer saved");
    await waitFor("the printer card", () => run<boolean>("return !!byText('button span span', 'General • 127.0.0.1')"));
    const [row] = JSON.parse(await sql(`SELECT json_agg(p) FROM printers p WHERE merchant_id = '${merchantId}'`)) as Record<string, unknown>[];
    expect(row).toMatchObject({ name: "Pass", connection_type: "NETWORK", ip_address: "127.0.0.1", port: String(printer.port), character_set: "windows-1252", is_active: true });

    await click("[data-printer-id] span", "Pass");
    await click("[role=dialog] button", "Delete Printer");
    await waitFor("the confirmation", () => run<boolean>("return !!byText('[role=dialog] h2', 'Delete Printer?')"));
    await click("[role=dialog] button", "Delete");
    expect(await takeToast()).toBe("Printer deleted");
    await waitFor("the empty list again", () => run<boolean>("return !!byText('h3', 'No Printers Found')"));
    expect(await sql(`SELECT is_active FROM printers WHERE merchant_id = '${merchantId}'`)).toMatch(/^f/);
  });

  it("shows the spooler's refusal of an unknown USB printer", async () => {
    await openNewPrinter();
    await choose("printer-connection", "USB");
    await fill("#printer-usb:not([disabled])", "No Such Queue");
    await click("[role=dialog] button", "Test");
    expect(await takeToast()).toMatch(/^Print failed: Failed to open printer 'No Such Queue'/);
  });
});
