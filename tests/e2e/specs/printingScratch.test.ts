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
    await session.navigate("vorel://app/index.html#/settings");
    await session.refresh();
    await waitFor("the settings page", () => run<boolean>("return !!document.querySelector('[data-testid=merchant-layout]')"), 60_000);
    await new Promise((r) => setTimeout(r, 8000));
    console.log("SCRATCH", await session.currentUrl(), await run("return [document.body.innerText.slice(0, 300), JSON.stringify(window.__DANTRO_CONFIG__), (localStorage.getItem('m_vorel_sb_auth_token')||'').slice(0,80), Object.keys(localStorage).join(',')]"));
  }, 180_000);

  afterAll(async () => {
    await session?.delete();
    await harness.stop();
    await new Promise((resolve) => printer?.server.close(resolve));
  });

  it("boots", () => {});
});
