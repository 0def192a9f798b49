import { execFileSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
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
