// Memory and descriptors of the processes a benchmark watches, read from /proc. A process that ends
// while it is read is left out rather than failing the run.
import { readdirSync, readFileSync } from "node:fs";

/** `pid` and every process below it (the shell's web processes, through whatever sandbox starts them). */
export function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {
      // the process ended while listing
    }
  }
  const all = [pid];
  for (let i = 0; i < all.length; i++) all.push(...(children.get(all[i]) ?? []));
  return all;
}

/** Proportional set size of each live process in `pids` (KiB), by name, with its anonymous part. */
export function pssByProcess(pids) {
  const parts = [];
  for (const pid of pids) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      const field = (name) => Number(rollup.match(new RegExp(`^${name}:\\s+(\\d+) kB`, "m"))?.[1] ?? 0);
      const name = readFileSync(`/proc/${pid}/comm`, "utf8").trim();
      parts.push({ name, pss: field("Pss"), anon: field("Pss_Anon") });
    } catch {
      // gone
    }
  }
  return parts;
}

/** Resident memory in KiB; NaN for a process that is gone. */
export function rssKiB(pid) {
  try {
    return Number(readFileSync(`/proc/${pid}/status`, "utf8").match(/^VmRSS:\s+(\d+) kB/m)?.[1] ?? NaN);
  } catch {
    return NaN;
  }
}

/** How many descriptors the process holds open; NaN for a process that is gone. */
export function openDescriptors(pid) {
  try {
    return readdirSync(`/proc/${pid}/fd`).length;
  } catch {
    return NaN;
  }
}
