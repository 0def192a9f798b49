// Runs the real desktop shell under its own Xvfb display (with a window manager, so maximise and
// focus behave as on a desktop) and drives it through WebKitWebDriver.
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { chmodSync, closeSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { commandTrail, Session } from "../lib/webdriver";

export const SHELL_BINARY =
  process.env.VOREL_SHELL_BINARY ??
  fileURLToPath(new URL("../../../build/asan/src/lib/vorel-merchant", import.meta.url));

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export async function waitFor<T>(what: string, probe: () => T | undefined | Promise<T | undefined>, timeoutMs = 60_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await probe();
    if (value !== undefined && value !== false) return value as T;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

function freeDisplay(): number {
  for (let n = 90; n < 200; n++) {
    if (!existsSync(`/tmp/.X${n}-lock`) && !existsSync(`/tmp/.X11-unix/X${n}`)) return n;
  }
  throw new Error("no free X display number");
}

export function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address() as { port: number };
      server.close(() => resolve(port));
    });
  });
}

const URGENCY_HINT = 1 << 8;

export interface TraceEvent {
  ms: number;
  event: string;
}

export class DesktopHarness {
  /** The harness of the running suite, whose evidence a failing test keeps. */
  static active: DesktopHarness | null = null;
  readonly home = mkdtempSync(join(tmpdir(), "vorel-shell-e2e-"));
  readonly openedUrls = join(this.home, "opened-urls.txt");
  /** Everything the desktop (X server, window manager, driver, shell) writes. */
  readonly log = join(this.home, "desktop.log");
  private session: Session | null = null;
  private processes: ChildProcess[] = [];
  private traces: string[] = [];
  private driverUrl = "";
  private env: NodeJS.ProcessEnv = {};

  /** `extraEnv` reaches the shell (through the driver that starts it), e.g. a private print scheduler. */
  async start(extraEnv: NodeJS.ProcessEnv = {}): Promise<void> {
    DesktopHarness.active = this;
    const display = `:${freeDisplay()}`;
    this.launch("Xvfb", [display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"], process.env);
    await waitFor("the X display", () => existsSync(`/tmp/.X11-unix/X${display.slice(1)}`), 15_000);
    this.env = {
      ...process.env,
      DISPLAY: display,
      XDG_DATA_HOME: join(this.home, "data"),
      XDG_CACHE_HOME: join(this.home, "cache"),
      XDG_CONFIG_HOME: join(this.home, "config"),
      // No GPU under Xvfb: let WebKit draw in shared memory instead of probing for one.
      WEBKIT_DISABLE_DMABUF_RENDERER: "1",
      NO_AT_BRIDGE: "1",
      ...extraEnv,
    };
    this.installUrlRecorder();
    this.launch("openbox", ["--sm-disable"], this.env);
    const port = await freePort();
    this.launch("WebKitWebDriver", [`--port=${port}`, "--host=local"], this.env);
    this.driverUrl = `http://127.0.0.1:${port}`;
    await waitFor("WebKitWebDriver", () =>
      fetch(`${this.driverUrl}/status`).then(
        (r) => r.ok,
        () => false,
      ),
    );
  }

  /**
   * Starts the shell for a WebDriver session; its start-up timeline goes to `trace`. By default
   * navigations wait for the document, not its load event: a signed-in console preloads its alert sounds,
   * and a media element holds that event back while its player fetches, at times past any time-out.
   */
  async openShell(trace: string, extraArgs: string[] = [], pageLoadStrategy: "eager" | "normal" = "eager"): Promise<Session> {
    this.traces.push(trace);
    this.session = await Session.create(this.driverUrl, {
      "webkitgtk:browserOptions": { binary: SHELL_BINARY, args: ["--automation", "--trace", trace, ...extraArgs] },
      pageLoadStrategy,
    });
    return this.session;
  }

  /** Keeps the shell's log and, when the window still answers, its picture under `dir` as `name`.*. */
  async keepEvidence(dir: string, name: string): Promise<void> {
    mkdirSync(dir, { recursive: true });
    if (existsSync(this.log)) copyFileSync(this.log, join(dir, `${name}.log`));
    const picture = this.session?.screenshot();
    const timeout = new Promise<undefined>((resolve) => setTimeout(resolve, 10_000, undefined));
    const data = await Promise.race([picture?.catch(() => undefined), timeout]);
    if (data) writeFileSync(join(dir, `${name}.png`), Buffer.from(data, "base64"));
    // Which command was left waiting, and whether a web process was spinning or stopped meanwhile.
    const processes = execFileSync("ps", ["-eo", "pid,ppid,stat,pcpu,etime,rss,args", "--sort=-pcpu"], { encoding: "utf8" })
      .split("\n")
      .filter((line, n) => n === 0 || /WebKit|vorel-merchant/.test(line));
    writeFileSync(join(dir, `${name}.webdriver.txt`), `${commandTrail()}\n\n${processes.join("\n")}\n`);
  }

  readTrace(trace: string): TraceEvent[] {
    if (!existsSync(trace)) return [];
    return readFileSync(trace, "utf8")
      .trim()
      .split("\n")
      .filter(Boolean)
      .map((line) => {
        const space = line.indexOf(" ");
        return { ms: Number(line.slice(0, space)), event: line.slice(space + 1) };
      });
  }

  /**
   * How many of the desktop's client windows carry the urgency hint, read from their WM_HINTS flags
   * (bit 8) as the window manager sees them.
   */
  urgentWindows(): number {
    const xprop = (...args: string[]) => execFileSync("xprop", ["-display", String(this.env.DISPLAY), ...args], { encoding: "utf8" });
    const clients = xprop("-root", "_NET_CLIENT_LIST").match(/0x[0-9a-f]+/gi) ?? [];
    const flags = (id: string) => {
      try {
        return Number(/=(\d+)/.exec(xprop("-id", id, "-f", "WM_HINTS", "32i", "=$0", "WM_HINTS"))?.[1] ?? 0);
      } catch {
        return 0; // closed since the list was read
      }
    };
    return clients.filter((id) => (flags(id) & URGENCY_HINT) !== 0).length;
  }

  /** Presses the desktop's close button on every client window, as the window manager would (wmctrl -c). */
  closeFromDesktop(): void {
    const display = String(this.env.DISPLAY);
    const list = execFileSync("xprop", ["-display", display, "-root", "_NET_CLIENT_LIST"], { encoding: "utf8" });
    for (const id of list.match(/0x[0-9a-f]+/gi) ?? []) {
      execFileSync("wmctrl", ["-i", "-c", id], { env: { ...process.env, DISPLAY: display } });
    }
  }

  opened(): string[] {
    return existsSync(this.openedUrls) ? readFileSync(this.openedUrls, "utf8").trim().split("\n").filter(Boolean) : [];
  }

  dataDir(): string {
    return join(this.home, "data", "com.dantro.m");
  }

  /** The process id the shell of `trace` wrote first; 0 before it started. */
  shellPid(trace: string): number {
    return Number(this.readTrace(trace)[0]?.event.split(" ")[1]) || 0;
  }

  /** SIGKILL, as a crash or a power cut would end it: nothing of the page gets to run afterwards. */
  async kill(trace: string): Promise<void> {
    const pid = this.shellPid(trace);
    if (pid <= 0) throw new Error(`no shell started for ${trace}`);
    process.kill(pid, "SIGKILL");
    await waitFor("the shell to be gone", () => {
      try {
        process.kill(pid, 0);
        return undefined;
      } catch {
        return true;
      }
    });
  }

  async stop(): Promise<void> {
    // A shell the driver did not end (a failed test) must not outlive the suite.
    for (const trace of this.traces) {
      const pid = this.shellPid(trace);
      try {
        if (pid > 0) process.kill(pid, "SIGKILL");
      } catch {
        // already gone
      }
    }
    for (const child of this.processes.reverse()) {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill("SIGTERM");
        await new Promise((resolve) => child.once("exit", resolve));
      }
    }
    // A killed shell's web processes may still be writing their caches here for a moment.
    rmSync(this.home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    if (DesktopHarness.active === this) DesktopHarness.active = null;
  }

  private launch(command: string, args: string[], env: NodeJS.ProcessEnv): void {
    const log = openSync(this.log, "a");
    const child = spawn(command, args, { env, stdio: ["ignore", log, log] });
    closeSync(log);
    this.processes.push(child);
  }

  // The desktop's default handler for web addresses records them instead of starting a browser.
  private installUrlRecorder(): void {
    const applications = join(this.home, "data", "applications");
    mkdirSync(applications, { recursive: true });
    mkdirSync(join(this.home, "config"), { recursive: true });
    const recorder = join(this.home, "record-url.sh");
    writeFileSync(recorder, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${this.openedUrls}'\n`);
    chmodSync(recorder, 0o755);
    writeFileSync(
      join(applications, "vorel-test-recorder.desktop"),
      `[Desktop Entry]\nType=Application\nName=URL recorder\nExec=${recorder} %u\n` +
        "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n",
    );
    const defaults = "[Default Applications]\nx-scheme-handler/http=vorel-test-recorder.desktop\n" +
      "x-scheme-handler/https=vorel-test-recorder.desktop\n";
    writeFileSync(join(this.home, "config", "mimeapps.list"), defaults);
  }
}
