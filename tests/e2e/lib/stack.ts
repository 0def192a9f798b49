import { execFileSync, spawn } from "node:child_process";
import { existsSync, openSync, readFileSync, writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

const repo = fileURLToPath(new URL("../../../", import.meta.url));

export interface Stack {
  backendUrl: string;
  anonKey: string;
  databaseName: string;
}

/** The running local stack, as `scripts/stack up` describes it; a clear failure when it is not up. */
export function readStack(): Stack {
  const file = `${repo}.local/stack.env`;
  if (!existsSync(file)) throw new Error(`${file} is missing: start the stack with scripts/stack up`);
  const env = Object.fromEntries(
    readFileSync(file, "utf8")
      .split("\n")
      .map((line) => line.replace(/^export\s+/, "").match(/^([A-Z0-9_]+)=(.*)$/))
      .filter((m): m is RegExpMatchArray => m !== null)
      .map((m) => [m[1]!, m[2]!.replace(/^(['"])(.*)\1$/, "$2")]),
  );
  const backendUrl = String(env.VOREL_BACKEND_URL ?? "").replace(/\/+$/, "");
  if (!backendUrl) throw new Error("VOREL_BACKEND_URL is not set in .local/stack.env");
  const dbUrl = String(env.VOREL_DATABASE_URL ?? "");
  const databaseName = dbUrl ? new URL(dbUrl).pathname.replace(/^\//, "") || "vorel" : "vorel";
  return { backendUrl, anonKey: String(env.VOREL_ANON_KEY ?? ""), databaseName };
}

let counter = 0;
/** An address no other test run uses, so every test starts from its own account. */
export function uniqueEmail(tag: string): string {
  counter += 1;
  return `e2e-${tag}-${Date.now().toString(36)}-${process.pid}-${counter}@example.test`;
}

/** The newest mail the backend queued for an address, read from its outbox table. */
export function latestMail(stack: Stack, recipient: string): string | null {
  // Passed as a psql variable and quoted by psql itself, never pasted into the SQL text.
  const sql = "SELECT body FROM auth.mail_outbox WHERE recipient = :'recipient' ORDER BY id DESC LIMIT 1;\n";
  const out = execFileSync(`${repo}scripts/pg`, ["psql", "-d", stack.databaseName, "-tA", "-v", `recipient=${recipient}`], {
    input: sql,
    encoding: "utf8",
  });
  return out.trim() || null;
}

export function firstLink(text: string): string {
  const link = text.match(/https?:\/\/\S+/)?.[0];
  if (!link) throw new Error(`no link in mail:\n${text}`);
  return link;
}

/** Stops and starts the stack's own PostgreSQL cluster (the backend keeps running and must recover). */
export function database(action: "down" | "up"): void {
  execFileSync(`${repo}scripts/pg`, [action], { stdio: "ignore" });
}

const local = `${repo}.local/`;

/**
 * Stops the stack's backend process alone, as an outage would; answers the function that starts it
 * again as `scripts/stack up` did, keeping its pid and stamp files so `scripts/stack down` still stops it.
 */
export function stopBackend(): () => Promise<void> {
  const pid = Number(readFileSync(`${local}backend.pid`, "utf8").trim());
  const stamp = readFileSync(`${local}backend.stamp`, "utf8");
  const binary = stamp.split(" ")[0]!;
  process.kill(pid, "SIGTERM");
  return async () => {
    const child = spawn(binary, ["serve", "--config", `${local}backend.conf`], {
      detached: true,
      stdio: ["ignore", openSync(`${local}backend.log`, "a"), openSync(`${local}backend.log`, "a")],
    });
    child.unref();
    writeFileSync(`${local}backend.pid`, `${child.pid}\n`);
    writeFileSync(`${local}backend.stamp`, stamp);
  };
}

/** Whether the backend answers its health check. */
export async function backendUp(stack: Stack): Promise<boolean> {
  try {
    return (await fetch(`${stack.backendUrl}/health`)).ok;
  } catch {
    return false;
  }
}
