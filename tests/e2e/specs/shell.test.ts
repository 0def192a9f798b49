import { mkdirSync, statSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { Keys, type Session } from "../lib/webdriver";
import { DesktopHarness, waitFor, type TraceEvent } from "./shellDesktop";

const harness = new DesktopHarness();
const artifacts = fileURLToPath(new URL("../artifacts", import.meta.url));
const saveScreenshot = (name: string, png: string) => {
  mkdirSync(artifacts, { recursive: true });
  writeFileSync(join(artifacts, name), Buffer.from(png, "base64"));
};
const at = (trace: TraceEvent[], event: string) => trace.find((e) => e.event === event)?.ms;

beforeAll(() => harness.start(), 60_000);
afterAll(() => harness.stop());

describe("desktop shell", () => {
  let session: Session;
  let trace: string;

  beforeAll(async () => {
    trace = join(harness.home, "startup.trace");
    const config = join(harness.home, "deployment.json");
    writeFileSync(config, JSON.stringify({ url: "https://backend.test.invalid", webSocketUrl: "" }));
    // No one signs in here, so no sounds hold back a load event; and with the eager strategy the driver
    // at times never answered a command on the splash window.
    session = await harness.openShell(trace, ["--config", config], "normal");
  }, 90_000);
  afterAll(() => session?.delete());

  it("shows the splash, then reveals the main window no earlier than 2 s after start", async () => {
    const early = harness.readTrace(trace);
    if (at(early, "main-shown") === undefined) {
      const main = await session.currentWindow();
      const handles = await session.windowHandles();
      expect(handles.length).toBe(2);
      await session.switchToWindow(handles.find((handle) => handle !== main)!);
      try {
        expect(await session.currentUrl()).toBe("vorel://app/splashscreen.html");
        // The splash animates, so it repaints on its own.
        saveScreenshot("shell-splash.png", await session.screenshot({ repaint: false }));
      } finally {
        // Back on the main window whatever happened, or every later test would fail with the splash gone.
        await session.switchToWindow(main);
      }
    }
    const events = await waitFor("the splash to close", () => {
      const now = harness.readTrace(trace);
      return at(now, "splashscreen-closed") !== undefined ? now : undefined;
    });
    const started = events[0].ms;
    const shown = at(events, "main-shown")!;
    const hidden = at(events, "splashscreen-hidden")!;
    const closed = at(events, "splashscreen-closed")!;
    expect(events[0].event).toMatch(/^started \d+$/);
    expect(at(events, "command set_complete")).toBeLessThanOrEqual(shown);
    expect(shown - started).toBeGreaterThanOrEqual(2000);
    expect(hidden).toBeGreaterThanOrEqual(shown);
    expect(closed - hidden).toBeGreaterThanOrEqual(50);
    expect(closed - hidden).toBeLessThan(1000);
    expect(await session.windowHandles()).toHaveLength(1);
    const state = await session.execute<[string, string, boolean]>(
      "return [document.visibilityState, location.href, window.isSecureContext]",
    );
    expect(state).toEqual(["visible", "vorel://app/index.html", true]);
  });

  it("merges the deployment file over the page's configuration block", async () => {
    const config = await session.execute<Record<string, string>>("return window.__DANTRO_CONFIG__");
    expect(config.url).toBe("https://backend.test.invalid");
    expect(config.webSocketUrl).toBe("");
    expect(config.name).toBe("North America");
  });

  it("reaches a loopback backend over HTTP from its own origin, with CORS", async () => {
    const origins: string[] = [];
    const server = createServer((req, res) => {
      origins.push(String(req.headers.origin));
      res.setHeader("Access-Control-Allow-Origin", String(req.headers.origin ?? "*"));
      res.setHeader("Content-Type", "application/json");
      res.end(JSON.stringify({ ok: true }));
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    try {
      const { port } = server.address() as AddressInfo;
      const body = await session.executeAsync<{ ok: boolean }>(
        "return (await fetch(args[0])).json();",
        `http://127.0.0.1:${port}/rest/v1/ping`,
      );
      expect(body).toEqual({ ok: true });
      expect(origins).toEqual(["vorel://app"]);
    } finally {
      server.close();
    }
  });

  it("publishes a frozen bridge whose commands check their arguments", async () => {
    const result = await session.executeAsync<[boolean, string, string]>(`
      const shell = window.__DESKTOP_SHELL__;
      const refused = (p) => p.then(() => "resolved", (message) => message);
      return [Object.isFrozen(shell), await refused(shell.invoke("set_complete", {})),
              await refused(shell.invoke("no_such_command"))];`);
    expect(result[0]).toBe(true);
    expect(result[1]).toMatch(/`task`.*set_complete|set_complete.*`task`/);
    expect(result[2]).toBe("command no_such_command not found");
  });

  it("toggle_maximize_window maximises, then restores, and tells resize listeners", async () => {
    const maximized = (expected: boolean) =>
      waitFor(`maximised = ${expected}`, async () =>
        (await session.executeAsync<boolean>("return window.__DESKTOP_SHELL__.isMaximized()")) === expected
          ? true
          : undefined,
      );
    await session.executeAsync(`
      window.__resizes = 0;
      window.__DESKTOP_SHELL__.onResized(() => { window.__resizes += 1; });
      await window.__DESKTOP_SHELL__.invoke("toggle_maximize_window");`);
    await maximized(true);
    await session.executeAsync(`await window.__DESKTOP_SHELL__.invoke("toggle_maximize_window");`);
    await maximized(false);
    expect(await session.execute<number>("return window.__resizes")).toBeGreaterThanOrEqual(2);
  });

  it("hands _blank https links to the URL opener, but not when Alt is held", async () => {
    await session.execute(`
      const link = document.createElement("a");
      link.id = "external-link";
      link.href = "https://127.0.0.1:9/help";
      link.target = "_blank";
      link.textContent = "Help";
      link.style.cssText = "position:fixed;top:120px;left:120px;z-index:2147483647;padding:20px;background:#fff";
      document.body.appendChild(link);`);
    const link = await session.findElement("#external-link");
    await session.click(link);
    await waitFor("the opener", () => (harness.opened().length > 0 ? true : undefined), 15_000);
    await session.clickWithKeys(link, [Keys.alt]);
    // A later plain click on another link is handled after the Alt click, so its arrival closes the window.
    await session.execute(`
      const next = document.getElementById("external-link").cloneNode(true);
      next.id = "next-link";
      next.href = "https://127.0.0.1:9/next";
      next.style.top = "220px";
      document.body.appendChild(next);`);
    await session.click(await session.findElement("#next-link"));
    await waitFor("the second link", () => (harness.opened().length > 1 ? true : undefined), 15_000);
    expect(harness.opened()).toEqual(["https://127.0.0.1:9/help", "https://127.0.0.1:9/next"]);
    expect(await session.currentUrl()).toBe("vorel://app/index.html");
  });

  it("serves index.html for a client-side route on reload", async () => {
    await session.navigate("vorel://app/orders");
    await waitFor("the console page", async () =>
      (await session.execute<boolean>("return document.getElementById('root') !== null")) || undefined,
    );
    expect(await session.execute<string>("return document.title")).toBe("Vorel Merchant");
  });

  it("moves the frameless window from drag regions but leaves their controls alone", async () => {
    await session.execute(`
      const bar = document.createElement("div");
      bar.id = "drag-bar";
      bar.setAttribute("data-window-drag", "");
      bar.style.cssText = "position:fixed;top:300px;left:100px;width:400px;height:60px;z-index:2147483647;background:#eee";
      const button = document.createElement("button");
      button.id = "drag-bar-button";
      button.textContent = "Close";
      bar.appendChild(button);
      document.body.appendChild(bar);`);
    const drags = () => harness.readTrace(trace).filter((e) => e.event === "command start_window_drag").length;
    await session.click(await session.findElement("#drag-bar-button"));
    // Clicks are handled in order: once the bar's own drag is traced, a drag from the button would be too.
    await session.click(await session.findElement("#drag-bar"));
    await waitFor("a window drag", () => (drags() > 0 ? true : undefined), 10_000);
    expect(drags()).toBe(1);
  });
});

describe("desktop shell storage", () => {
  it("keeps local storage in a private folder across a restart", async () => {
    const first = await harness.openShell(join(harness.home, "first.trace"));
    const marker = `kept-${Date.now()}`;
    await first.execute("localStorage.setItem('vorel_e2e_marker', arguments[0])", marker);
    const firstTrace = join(harness.home, "first.trace");
    await waitFor("the hand-off", () => at(harness.readTrace(firstTrace), "splashscreen-closed"));
    await first.executeAsync(`await window.__DESKTOP_SHELL__.invoke("close_window").catch(() => null);`).catch(
      () => undefined,
    );
    await waitFor("the first shell to close", () => at(harness.readTrace(firstTrace), "main-closed"));
    await first.delete();

    const second = await harness.openShell(join(harness.home, "second.trace"));
    try {
      expect(await second.execute("return localStorage.getItem('vorel_e2e_marker')")).toBe(marker);
      expect(statSync(harness.dataDir()).mode & 0o777).toBe(0o700);
    } finally {
      await second.delete();
    }
  }, 120_000);
});
