// The console's data layer in Chromium against the local stack: a full pull into IndexedDB, a diner's
// order arriving over the gateway with its alert, and the alert sounds themselves.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { call, createStore, findPlainItem, openHarness, stackEnv, submitDinerRound } from "../../../tools/bench-sync/harness.mjs";

type Harness = Awaited<ReturnType<typeof openHarness>>;

describe("data layer in Chromium", () => {
  let harness: Harness;
  let env: Record<string, string>;
  let store: { email: string; password: string; merchantId: string; token: string };

  beforeAll(async () => {
    env = stackEnv();
    store = await createStore(env, "e2e-data");
    harness = await openHarness();
    await harness.page.evaluate((s) => (window as never as { bench: { setup(s: unknown): Promise<void> } }).bench.setup(s), {
      url: env.VOREL_BACKEND_URL, anonKey: env.VOREL_ANON_KEY, ...store,
    });
  }, 120_000);
  afterAll(async () => {
    await harness?.close();
  });

  const bench = <T>(name: string, ...args: unknown[]) =>
    harness.page.evaluate(([n, a]) => (window as never as { bench: Record<string, (...x: unknown[]) => Promise<unknown>> }).bench[n as string]!(...(a as unknown[])), [name, args] as const) as Promise<T>;

  it("pulls the whole store into IndexedDB", async () => {
    const result = await bench<{ counts: Record<string, number> }>("fullSync", store.merchantId);
    expect(result.counts.items).toBeGreaterThan(10);
    expect(result.counts.tables).toBeGreaterThan(0);
    expect(result.counts.modifierOptions).toBeGreaterThan(0);
    expect(harness.errors).toEqual([]);
  });

  it("stores a diner's order pushed by the gateway and plays the new-order chime", async () => {
    await bench("startLive", store.merchantId, env.VOREL_GATEWAY_URL);
    const tables = await fetch(`${env.VOREL_BACKEND_URL}/db/v1/query`, {
      method: "POST",
      headers: { apikey: env.VOREL_ANON_KEY, Authorization: `Bearer ${store.token}`, "Content-Type": "application/json" },
      body: JSON.stringify({ op: "select", table: "tables", columns: ["qr_code_token"], where: [{ col: "merchant_id", op: "eq", value: store.merchantId }], limit: 1 }),
    }).then((r) => r.json());
    const menu = await call(env, "/db/v1/rpc/diner_get_table", { p_token: tables.data[0].qr_code_token });
    const plain = findPlainItem(menu);
    await harness.page.locator("html[data-gateway=connected]").waitFor({ state: "attached", timeout: 30_000 });
    const orderId = await submitDinerRound(env, tables.data[0].qr_code_token, plain);

    await expect.poll(async () => (await bench<{ order: { order_items?: unknown[] } | null }>("liveState", orderId)).order?.order_items?.length, { timeout: 15_000 }).toBe(1);
    // The chime starts once its player is ready, which may be after the order is stored.
    const chimed = async () => (await bench<{ played: string[] }>("liveState", orderId)).played.some((src) => src.includes("new_order"));
    await expect.poll(chimed, { timeout: 15_000 }).toBe(true);
    await bench("endLive");
  });

  it("ships two distinct short chimes that decode as audio", async () => {
    const { lengths } = await bench<{ lengths: Record<string, number> }>("decodeSounds");
    for (const seconds of Object.values(lengths)) {
      expect(seconds).toBeGreaterThan(0.4);
      expect(seconds).toBeLessThan(3);
    }
    expect(lengths["new_order.mp3"]).not.toBeCloseTo(lengths["service_request.mp3"]!, 1);
  });
});

