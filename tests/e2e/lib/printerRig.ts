// The printers an end-to-end test prints to: the fake receipt printer on a free loopback port with its own
// output folder, and a private CUPS scheduler (own root, socket and spool) whose raw queues deliver to it.
// Nothing here touches the system scheduler or the shared fake printer on port 9100.
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import {
  accessSync, chmodSync, constants, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { waitFor } from "../specs/shellDesktop";

export const FAKE_PRINTER_BINARY =
  process.env.VOREL_FAKE_PRINTER_BINARY ??
  fileURLToPath(new URL("../../../build/asan/tools/fake-printer/fake-printer", import.meta.url));

// Children and folders still alive when the test process ends (a crash, an interrupted run) go with it.
const leftovers = new Set<{ child: ChildProcess; dir: string }>();
process.once("exit", () => {
  for (const { child, dir } of leftovers) {
    if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
    rmSync(dir, { recursive: true, force: true });
  }
});

async function stopChild(entry: { child: ChildProcess; dir: string }): Promise<void> {
  const { child } = entry;
  if (child.exitCode === null && child.signalCode === null) {
    const exited = new Promise((resolve) => child.once("exit", resolve));
    child.kill("SIGTERM");
    const killer = setTimeout(() => child.kill("SIGKILL"), 5000);
    await exited;
    clearTimeout(killer);
  }
  rmSync(entry.dir, { recursive: true, force: true });
  leftovers.delete(entry);
}

/** The fake network printer: every connection is one job, kept byte for byte as job-NNNN.bin. */
export class FakePrinter {
  readonly out: string;
  port = 0;
  private saved = 0;
  private log = "";
  private entry?: { child: ChildProcess; dir: string };

  constructor(private readonly encoding = "windows-1252") {
    this.out = mkdtempSync(join(tmpdir(), "vorel-e2e-printer-"));
  }

  async start(): Promise<void> {
    // Port 0: the printer binds a free port and names it in its first line.
    const child = spawn(FAKE_PRINTER_BINARY, ["--port", "0", "--out", this.out, "--encoding", this.encoding], {
      stdio: ["ignore", "pipe", "pipe"],
    });
    this.entry = { child, dir: this.out };
    leftovers.add(this.entry);
    child.stdout!.setEncoding("utf8").on("data", (text: string) => this.read(text));
    child.stderr!.setEncoding("utf8").on("data", (text: string) => (this.log += text));
    child.once("error", (error) => (this.log += String(error)));
    await waitFor(
      "the fake printer to listen",
      () => {
        if (this.port > 0) return true;
        if (child.exitCode !== null) {
          throw new Error(`the fake printer did not start: ${this.log}`);
        }
        return undefined;
      },
      15_000,
    );
  }

  // A job counts once its line is out: by then its .bin is complete.
  private read(text: string): void {
    this.log += text;
    const listening = this.log.match(/listening on 127\.0\.0\.1:(\d+)/);
    if (listening) this.port = Number(listening[1]);
    for (const m of this.log.matchAll(/fake-printer: job (\d+), \d+ bytes/g)) this.saved = Math.max(this.saved, Number(m[1]));
  }

  jobCount(): number {
    return this.saved;
  }

  jobFile(index: number): string {
    return join(this.out, `job-${String(index).padStart(4, "0")}.bin`);
  }

  /** The exact bytes of job `index` (from 1), once it has arrived. */
  async waitForJob(index: number, timeoutMs = 20_000): Promise<Buffer> {
    await waitFor(`job ${index} at the fake printer`, () => (this.saved >= index ? true : undefined), timeoutMs).catch(
      (error: Error) => {
        throw new Error(`${error.message}; the printer said: ${this.log.trim()}`);
      },
    );
    return readFileSync(this.jobFile(index));
  }

  /** Renders job `index` to `png` through the printer's own command line; answers the paper as text. */
  render(index: number, png: string): string {
    return execFileSync(FAKE_PRINTER_BINARY, ["render", this.jobFile(index), "--encoding", this.encoding, "--png", png], {
      encoding: "utf8",
    });
  }

  async stop(): Promise<void> {
    if (this.entry) await stopChild(this.entry);
    else rmSync(this.out, { recursive: true, force: true });
  }
}

/** A CUPS scheduler of the test's own, reachable only through a Unix socket in its temporary root. */
export class PrivateCups {
  readonly dir: string;
  readonly socket: string;
  private entry?: { child: ChildProcess; dir: string };

  constructor() {
    this.dir = mkdtempSync(join(tmpdir(), "vorel-e2e-cups-"));
    this.socket = join(this.dir, "cups.sock");
  }

  /** What a process needs in its environment to use this scheduler instead of the system's. */
  get env(): NodeJS.ProcessEnv {
    return { CUPS_SERVER: this.socket };
  }

  async start(): Promise<void> {
    // Started as root the scheduler drops to lp for its helpers, which must still read these files.
    chmodSync(this.dir, 0o755);
    for (const sub of ["spool", "tmp", "cache", "state", "log", "ppd"]) mkdirSync(join(this.dir, sub));
    this.writeConfiguration();
    const child = spawn(
      "/usr/sbin/cupsd",
      ["-f", "-c", join(this.dir, "cupsd.conf"), "-s", join(this.dir, "cups-files.conf")],
      { stdio: "ignore" },
    );
    this.entry = { child, dir: this.dir };
    leftovers.add(this.entry);
    await waitFor(
      "the private CUPS scheduler",
      () => {
        if (child.exitCode !== null) throw new Error(`cupsd exited; see ${this.errorLog()}`);
        return existsSync(this.socket) && this.schedulerAnswers() ? true : undefined;
      },
      20_000,
    );
  }

  /** A raw queue (bytes passed through untouched) that sends its jobs to `deviceUri`. */
  addRawQueue(name: string, deviceUri: string): void {
    this.admin("lpadmin", "-p", name, "-E", "-v", deviceUri, "-m", "raw");
  }

  removeQueue(name: string): void {
    this.admin("lpadmin", "-x", name);
  }

  async stop(): Promise<void> {
    if (this.entry) await stopChild(this.entry);
    else rmSync(this.dir, { recursive: true, force: true });
  }

  private admin(command: string, ...args: string[]): void {
    // The administration commands live in /usr/sbin, which only root's PATH holds.
    const path = `/usr/sbin:/sbin:${process.env.PATH ?? ""}`;
    execFileSync(command, args, { env: { ...process.env, ...this.env, PATH: path }, stdio: "pipe" });
  }

  private schedulerAnswers(): boolean {
    try {
      const out = execFileSync("lpstat", ["-r"], { env: { ...process.env, ...this.env }, encoding: "utf8", stdio: "pipe" });
      return out.includes("scheduler is running");
    } catch {
      return false;
    }
  }

  private errorLog(): string {
    const file = join(this.dir, "log", "error_log");
    return existsSync(file) ? readFileSync(file, "utf8") : "(no error log)";
  }

  private writeConfiguration(): void {
    writeFileSync(
      join(this.dir, "cupsd.conf"),
      `Listen ${this.socket}\nLogLevel warn\nWebInterface No\nBrowsing No\nBrowseLocalProtocols none\n` +
        "DefaultAuthType None\nJobRetryLimit 0\nPreserveJobHistory No\n" +
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n" +
        "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n",
    );
    const d = this.dir;
    const root = process.getuid?.() === 0;
    const user = root ? "User lp\nGroup lp\n" : `ServerBin ${this.linkServerBin()}\n`;
    writeFileSync(
      join(d, "cups-files.conf"),
      `${user}ServerRoot ${d}\nRequestRoot ${d}/spool\nTempDir ${d}/tmp\nCacheDir ${d}/cache\nStateDir ${d}/state\n` +
        `Printcap ${d}/printcap\nAccessLog ${d}/log/access_log\nErrorLog ${d}/log/error_log\nPageLog ${d}/log/page_log\n`,
    );
  }

  /**
   * Without root the scheduler runs backends as this user, and the system's usb backend is root's alone
   * (0744), which makes usb:// an unknown scheme. This ServerBin links to the rest and has a stand-in for
   * usb that, like a machine with no USB printer attached, finds none and delivers nothing.
   */
  private linkServerBin(): string {
    const own = join(this.dir, "bin");
    mkdirSync(join(own, "backend"), { recursive: true });
    for (const entry of readdirSync(SYSTEM_SERVER_BIN)) {
      if (entry !== "backend") symlinkSync(join(SYSTEM_SERVER_BIN, entry), join(own, entry));
    }
    for (const entry of readdirSync(join(SYSTEM_SERVER_BIN, "backend"))) {
      const backend = join(SYSTEM_SERVER_BIN, "backend", entry);
      if (runnable(backend)) symlinkSync(backend, join(own, "backend", entry));
    }
    const usb = join(own, "backend", "usb");
    if (!existsSync(usb)) writeFileSync(usb, USB_STAND_IN, { mode: 0o755 });
    return own;
  }
}

const SYSTEM_SERVER_BIN = "/usr/lib/cups";
const USB_STAND_IN = '#!/bin/sh\n[ $# -eq 0 ] && exit 0\necho "ERROR: no USB printer on this machine" >&2\nexit 1\n';

function runnable(file: string): boolean {
  try {
    accessSync(file, constants.X_OK);
    return true;
  } catch {
    return false;
  }
}

/** The fake printer plus a private scheduler, started and stopped together. */
export class PrinterRig {
  readonly printer = new FakePrinter();
  readonly cups = new PrivateCups();

  async start(): Promise<void> {
    await this.printer.start();
    await this.cups.start();
  }

  /** The device address a CUPS queue uses to reach the fake printer. */
  get deviceUri(): string {
    return `socket://127.0.0.1:${this.printer.port}`;
  }

  async stop(): Promise<void> {
    await Promise.all([this.printer.stop(), this.cups.stop()]);
  }
}
