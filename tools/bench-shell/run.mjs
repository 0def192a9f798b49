// make bench-shell: cold starts of the desktop shell and of two minimal WebKitGTK programs under one
// Xvfb display, in turn: one showing a heading, and one showing the shell's own windows and pages from
// the same embedded assets without the shell's work, which isolates the shell's cost. Prints time to
// first paint and where it goes, the console's first paint, idle PSS of each process tree, and for the
// shell the times to `set_complete` and to the main window shown, and the stripped size.
import { execFileSync, spawn } from "node:child_process";
import { copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { descendants, pssByProcess } from "../bench-common/processes.mjs";

const root = new URL("../../", import.meta.url).pathname;
const build = process.env.VOREL_BENCH_BUILD ?? join(root, "build/release");
const programs = {
  shell: join(build, "src/lib/vorel-merchant"),
  minimal: join(build, "tools/bench-shell/vorel-bench-minimal-webview"),
  console: join(build, "tools/bench-shell/vorel-bench-minimal-console"),
};
const RUNS = Number(process.env.VOREL_BENCH_RUNS ?? 5);
const IDLE_MS = Number(process.env.VOREL_BENCH_IDLE_MS ?? 30_000);
// Both the first paint and the idle memory must stay within this multiple of the minimal program.
const TARGET_RATIO = 1.1;
// Against the program showing the same pages, the shell's own cost may add this much.
const TARGET_SAME_PAGES = 1.05;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const nowMs = () => Number(process.hrtime.bigint()) / 1e6; // CLOCK_MONOTONIC, like the traces

function freeDisplay() {
  for (let n = 150; n < 250; n++) if (!existsSync(`/tmp/.X${n}-lock`) && !existsSync(`/tmp/.X11-unix/X${n}`)) return n;
  throw new Error("no free display");
}

function readTrace(file) {
  if (!existsSync(file)) return [];
  return readFileSync(file, "utf8").trim().split("\n").filter(Boolean).map((line) => {
    const space = line.indexOf(" ");
    return { ms: Number(line.slice(0, space)), event: line.slice(space + 1) };
  });
}

async function waitForEvent(file, prefix, timeoutMs = 60_000) {
  const deadline = nowMs() + timeoutMs;
  for (;;) {
    const hit = readTrace(file).find((e) => e.event.startsWith(prefix));
    if (hit) return hit.ms;
    if (nowMs() > deadline) throw new Error(`no "${prefix}" in ${file}`);
    await sleep(10);
  }
}

// Where the time to first paint goes, for the window that painted first: from spawn to the program's
// first line, then to its load call, the load's commit, and the paint.
const PHASES = ["exec and libraries", "set-up until the load", "load until commit", "commit until paint"];
function paintPhases(events, spawnedAt) {
  const paint = events.find((e) => e.event.startsWith("first-paint "));
  const label = paint.event.slice("first-paint ".length);
  const at = (prefix) => events.find((e) => e.event.startsWith(prefix))?.ms ?? NaN;
  const marks = [spawnedAt, at("started"), at(`load-started ${label}`), at(`load-committed ${label}`), paint.ms];
  return PHASES.map((_, i) => marks[i + 1] - marks[i]);
}

async function coldStart(name, env, home, run, measureMemory) {
  const trace = join(home, `${name}-${run}.trace`);
  const runEnv = { ...env, XDG_DATA_HOME: join(home, `${name}-${run}-data`), XDG_CACHE_HOME: join(home, `${name}-${run}-cache`) };
  const spawnedAt = nowMs();
  const child = spawn(programs[name], ["--trace", trace], { env: runEnv, stdio: "ignore" });
  const result = { paint: (await waitForEvent(trace, "first-paint")) - spawnedAt };
  result.phases = paintPhases(readTrace(trace), spawnedAt);
  if (name !== "minimal") result.consolePaint = (await waitForEvent(trace, "first-paint main")) - spawnedAt;
  if (name === "shell") {
    result.setComplete = (await waitForEvent(trace, "command set_complete")) - spawnedAt;
    result.mainShown = (await waitForEvent(trace, "main-shown")) - spawnedAt;
  }
  if (measureMemory) {
    await sleep(IDLE_MS);
    result.processes = pssByProcess(descendants(child.pid));
    result.pssKiB = result.processes.reduce((sum, part) => sum + part.pss, 0);
  }
  child.kill("SIGTERM");
  await new Promise((resolve) => child.once("exit", resolve));
  await sleep(500);
  return result;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const fmt = (ms) => `${ms.toFixed(0)} ms`;

async function main() {
  for (const [name, file] of Object.entries(programs)) if (!existsSync(file)) throw new Error(`${name} missing: ${file}`);
  const home = mkdtempSync(join(tmpdir(), "vorel-bench-shell-"));
  const display = `:${freeDisplay()}`;
  const xvfb = spawn("Xvfb", [display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"], { stdio: "ignore" });
  const env = { ...process.env, DISPLAY: display, XDG_CONFIG_HOME: join(home, "config"), WEBKIT_DISABLE_DMABUF_RENDERER: "1", NO_AT_BRIDGE: "1" };
  await sleep(1000);
  const wm = spawn("openbox", ["--sm-disable"], { env, stdio: "ignore" });
  await sleep(500);
  const results = { shell: [], minimal: [], console: [] };
  try {
    for (let run = 0; run < RUNS; run++) {
      for (const name of ["minimal", "console", "shell"]) {
        results[name].push(await coldStart(name, env, home, run, run === 0));
        process.stdout.write(".");
      }
    }
  } finally {
    wm.kill();
    xvfb.kill();
  }
  process.stdout.write("\n");
  const stripped = join(home, "vorel-merchant.stripped");
  copyFileSync(programs.shell, stripped);
  execFileSync("strip", [stripped]);
  const medianOf = (field) => Object.fromEntries(Object.entries(results).map(([name, runs]) => [name, median(runs.map((r) => r[field]))]));
  const paint = medianOf("paint");
  const consolePaint = medianOf("consolePaint");
  const pss = Object.fromEntries(Object.entries(results).map(([name, runs]) => [name, runs[0].pssKiB]));
  console.log(`bench-shell: ${RUNS} cold starts each, medians; PSS after ${IDLE_MS / 1000} s idle (process + web processes)`);
  console.log(`  minimal program: first paint ${fmt(paint.minimal)}, PSS ${(pss.minimal / 1024).toFixed(1)} MiB`);
  console.log(`  shell:           first paint ${fmt(paint.shell)}, PSS ${(pss.shell / 1024).toFixed(1)} MiB`);
  console.log(`  same pages without the shell: first paint ${fmt(paint.console)}, console's first paint ${fmt(consolePaint.console)}, PSS ${(pss.console / 1024).toFixed(1)} MiB`);
  console.log(`  shell:                        first paint ${fmt(paint.shell)}, console's first paint ${fmt(consolePaint.shell)}, PSS ${(pss.shell / 1024).toFixed(1)} MiB`);
  console.log(`  shell: set_complete ${fmt(median(results.shell.map((r) => r.setComplete)))}, main window shown ${fmt(median(results.shell.map((r) => r.mainShown)))} after start`);
  console.log(`  shell: stripped executable with embedded assets ${(statSync(stripped).size / 1024).toFixed(0)} KiB`);
  for (const name of ["minimal", "console", "shell"]) {
    const phases = PHASES.map((phase, i) => `${phase} ${fmt(median(results[name].map((r) => r.phases[i])))}`);
    console.log(`  ${name} first paint by phase, medians: ${phases.join(", ")}`);
  }
  for (const name of ["minimal", "console", "shell"]) {
    const parts = results[name][0].processes.map((p) => `${p.name} ${(p.pss / 1024).toFixed(1)} (anon ${(p.anon / 1024).toFixed(1)})`);
    console.log(`  ${name} PSS by process, MiB: ${parts.join(", ")}`);
  }
  const paintRatio = paint.shell / paint.minimal;
  const pssRatio = pss.shell / pss.minimal;
  console.log(`  ratios: first paint ${paintRatio.toFixed(2)}x, PSS ${pssRatio.toFixed(2)}x (targets <= ${TARGET_RATIO.toFixed(2)}x)`);
  console.log(`BENCH-ROW|shell idle PSS, process and web processes|${pssRatio.toFixed(2)}x the minimal program|<= ${TARGET_RATIO.toFixed(2)}x|${pssRatio <= TARGET_RATIO ? "PASS" : "MISS"}`);
  console.log(`BENCH-ROW|shell first paint, median of ${RUNS}|${paintRatio.toFixed(2)}x the minimal program|<= ${TARGET_RATIO.toFixed(2)}x|${paintRatio <= TARGET_RATIO ? "PASS" : "MISS"}`);
  const samePss = pss.shell / pss.console;
  const samePaint = consolePaint.shell / consolePaint.console;
  console.log(`  the shell's own cost, against the same pages: first paint ${(paint.shell / paint.console).toFixed(2)}x, console's first paint ${samePaint.toFixed(2)}x (both after the splash's minimum), PSS ${samePss.toFixed(2)}x (targets <= ${TARGET_SAME_PAGES.toFixed(2)}x)`);
  console.log(`BENCH-ROW|shell idle PSS against the same pages without the shell|${samePss.toFixed(2)}x|<= ${TARGET_SAME_PAGES.toFixed(2)}x|${samePss <= TARGET_SAME_PAGES ? "PASS" : "MISS"}`);
  console.log(`BENCH-ROW|shell console's first paint against the same pages, median of ${RUNS}|${samePaint.toFixed(2)}x|<= ${TARGET_SAME_PAGES.toFixed(2)}x|${samePaint <= TARGET_SAME_PAGES ? "PASS" : "MISS"}`);
  rmSync(home, { recursive: true, force: true });
}

main().catch((error) => {
  console.error(`bench-shell: ${error.message}`);
  process.exit(1);
});
