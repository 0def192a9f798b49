// Access to the local stack for the integration tests (Node only): its settings, the database as
// superuser through scripts/pg, and fresh accounts with their own store.
import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { createBackendClient, memoryStorage, setBackendClient, type BackendClient } from "../../core/backend";

export const repoRoot = fileURLToPath(new URL("../../../", import.meta.url));
// VOREL_STACK_ENV points the tests at another running stack.
const envFile = process.env.VOREL_STACK_ENV ?? `${repoRoot}.local/stack.env`;

export interface StackEnv {
  VOREL_BACKEND_URL: string;
  VOREL_ANON_KEY: string;
  VOREL_GATEWAY_URL: string;
  [key: string]: string;
}

/** The running stack's settings; a missing stack is a failure, never a skip. */
export function stackEnv(): StackEnv {
  if (!existsSync(envFile)) throw new Error(`${envFile} is missing: start the local stack with scripts/stack up`);
  const env: Record<string, string> = {};
  for (const line of readFileSync(envFile, "utf8").split("\n")) {
    const m = line.match(/^\s*(?:export\s+)?([A-Z0-9_]+)=(.*)$/);
    if (m) env[m[1]!] = m[2]!.replace(/^(['"])(.*)\1$/, "$2");
  }
  for (const key of ["VOREL_BACKEND_URL", "VOREL_ANON_KEY"]) if (!env[key]) throw new Error(`${key} missing in ${envFile}`);
  return env as StackEnv;
}

/** Runs SQL as the cluster's superuser in the stack's database and answers the unaligned output. */
export function sql(text: string): Promise<string> {
  return new Promise((resolve, reject) => {
    const child = spawn(`${repoRoot}scripts/pg`, ["psql", "-d", "vorel", "-At", "-q", "-f", "-"], { cwd: repoRoot });
    let out = "";
    let err = "";
    child.stdout.on("data", (d) => (out += d));
    child.stderr.on("data", (d) => (err += d));
    child.on("close", (code) => (code === 0 ? resolve(out.trim()) : reject(new Error(`psql failed (${code}): ${err}`))));
    child.stdin.end(text);
  });
}

/** An open psql session for holding a transaction across test steps. */
export class SqlSession {
  private child: ChildProcessWithoutNullStreams;
  private out = "";

  constructor() {
    this.child = spawn(`${repoRoot}scripts/pg`, ["psql", "-d", "vorel", "-At", "-q", "-f", "-"], { cwd: repoRoot });
    this.child.stdout.on("data", (d) => (this.out += d));
    this.child.stderr.on("data", (d) => (this.out += d));
  }

  /** Sends statements and waits until psql printed the marker echoed after them. */
  async run(statements: string): Promise<string> {
    const marker = `done-${Math.random().toString(36).slice(2)}`;
    const start = this.out.length;
    this.child.stdin.write(`${statements}\n\\echo ${marker}\n`);
    const deadline = Date.now() + 20_000;
    while (!this.out.includes(marker, start)) {
      if (Date.now() > deadline) throw new Error(`psql did not answer: ${this.out.slice(start)}`);
      await new Promise((r) => setTimeout(r, 20));
    }
    return this.out.slice(start, this.out.indexOf(marker, start)).trim();
  }

  close(): Promise<void> {
    return new Promise((resolve) => {
      this.child.on("close", () => resolve());
      this.child.stdin.end();
    });
  }
}

const FAST_FOOD_TEMPLATE = "e1b10000-0000-4000-a000-000000000001";

async function withRateLimitRetry<T extends { error: { status?: number } | null }>(call: () => Promise<T>): Promise<T> {
  for (let attempt = 0; ; attempt++) {
    const result = await call();
    if (result.error?.status !== 429 || attempt > 12) return result;
    await new Promise((r) => setTimeout(r, 5_000));
  }
}

export interface TestStore {
  client: BackendClient;
  merchantId: string;
  email: string;
  password: string;
}

/** A new account with a store made from a template, signed in on a client of its own. */
export async function createTestStore(label: string, baseUrl?: string): Promise<TestStore> {
  const env = stackEnv();
  const client = createBackendClient({ url: baseUrl ?? env.VOREL_BACKEND_URL, anonKey: env.VOREL_ANON_KEY, storage: memoryStorage() });
  const email = `data-${label}-${Date.now()}-${Math.random().toString(36).slice(2, 8)}@example.test`;
  const password = `pw-${Math.random().toString(36).slice(2)}-Aa1!`;
  const signUp = await withRateLimitRetry(() => client.auth.signUp({ email, password, options: { data: { restaurant_name: `Data ${label}`, region: "na" } } }));
  if (signUp.error) throw new Error(`sign-up failed: ${signUp.error.message}`);
  await sql(`UPDATE auth.users SET email_confirmed_at = coalesce(email_confirmed_at, now()) WHERE email = '${email}';`);
  const signIn = await withRateLimitRetry(() => client.auth.signInWithPassword({ email, password }));
  if (signIn.error) throw new Error(`sign-in failed: ${signIn.error.message}`);
  const store = await client.rpc("apply_merchant_template", { p_template_id: FAST_FOOD_TEMPLATE, p_restaurant_type: "Fast Food" });
  if (store.error || !store.data?.success) throw new Error(`store creation failed: ${JSON.stringify(store)}`);
  const refreshed = await withRateLimitRetry(() => client.auth.refreshSession());
  if (refreshed.error) throw new Error(`refresh failed: ${refreshed.error.message}`);
  return { client, merchantId: store.data.merchant_id as string, email, password };
}

/** Installs the store's client as the console's shared one. */
export function useStore(store: TestStore): void {
  setBackendClient(store.client);
}
