// `make run` as a newcomer meets it: a copy of the work tree with no build and no stack, no display.
// It must build what it runs, bring up the stack and the fake printer, and serve the console.
import { execFileSync, spawn } from "node:child_process";
import { cpSync, existsSync, mkdirSync, mkdtempSync, rmSync, symlinkSync } from "node:fs";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, describe, expect, it } from "vitest";
import { freePort } from "./shellDesktop";

const repo = fileURLToPath(new URL("../../../", import.meta.url));
const copy = mkdtempSync(join(tmpdir(), "vorel-make-run-"));

/** The tracked and untracked-but-not-ignored files, as a fresh clone of this work tree would hold them. */
function copyWorkTree() {
  const files = execFileSync("git", ["ls-files", "-z", "--cached", "--others", "--exclude-standard"], { cwd: repo })
    .toString()
    .split("\0")
    .filter((file) => file && existsSync(join(repo, file)));
  for (const file of files) {
    mkdirSync(dirname(join(copy, file)), { recursive: true });
    cpSync(join(repo, file), join(copy, file), { verbatimSymlinks: true });
  }
  // npm packages are not part of the check; the copy shares this tree's installed ones.
  symlinkSync(join(repo, "node_modules"), join(copy, "node_modules"));
}

function run(script: string, args: string[], env: NodeJS.ProcessEnv): Promise<{ code: number | null; output: string }> {
  return new Promise((resolve) => {
    const child = spawn(join(copy, script), args, { cwd: copy, env, stdio: ["ignore", "pipe", "pipe"] });
    let output = "";
    child.stdout.on("data", (d) => (output += d));
    child.stderr.on("data", (d) => (output += d));
    child.on("close", (code) => resolve({ code, output }));
  });
}

const reachable = (port: number) =>
  new Promise<boolean>((resolve) => {
    const socket = connect(port, "127.0.0.1");
    socket.once("connect", () => (socket.end(), resolve(true)));
    socket.once("error", () => resolve(false));
  });

describe("scripts/run from a clean tree without a display", () => {
  let env: NodeJS.ProcessEnv = {};

  afterAll(async () => {
    if (existsSync(join(copy, ".local"))) {
      await run("scripts/fake-printer", ["down"], env);
      await run("scripts/stack", ["down"], env);
    }
    rmSync(copy, { recursive: true, force: true });
  });

  it("builds only what it runs, starts the stack and the printer, and serves the console", async () => {
    copyWorkTree();
    const [pg, backend, printer, square] = [await freePort(), await freePort(), await freePort(), await freePort()];
    env = {
      ...process.env, VOREL_PG_PORT: `${pg}`, VOREL_BACKEND_PORT: `${backend}`, VOREL_PRINTER_PORT: `${printer}`,
      VOREL_SQUARE_STANDIN_PORT: `${square}`,
    };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;

    const { code, output } = await run("scripts/run", [], env);
    expect(output, output).toContain("No display here");
    expect(code, output).toBe(0);

    expect(existsSync(join(copy, "build/asan"))).toBe(false);
    const testPrograms = execFileSync("find", [join(copy, "build/release"), "-name", "*_tests", "-type", "f"]).toString();
    expect(testPrograms).toBe("");
    expect(await reachable(printer)).toBe(true);
    const health = await fetch(`http://127.0.0.1:${backend}/health`);
    expect(health.ok).toBe(true);
    const page = await fetch(`http://127.0.0.1:${backend}/`);
    expect(page.ok).toBe(true);
    expect(await page.text()).toContain("__DANTRO_CONFIG__");
  }, 45 * 60_000);
});
