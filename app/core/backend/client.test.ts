import { describe, expect, it } from "vitest";
import { createBackendClient, memoryStorage, type KeyValueStorage } from "./index";

interface Seen {
  url: string;
  method: string;
  headers: Headers;
  body: unknown;
}

function clientWith(answer: (seen: Seen) => Response | Promise<Response>, storage: KeyValueStorage = memoryStorage()) {
  const seen: Seen[] = [];
  const client = createBackendClient({
    url: "http://127.0.0.1:9/",
    anonKey: "pk",
    storage,
    autoRefreshToken: false,
    fetch: async (input, init = {}) => {
      const request = {
        url: String(input),
        method: init.method ?? "GET",
        headers: new Headers(init.headers),
        body: typeof init.body === "string" ? JSON.parse(init.body) : init.body,
      };
      seen.push(request);
      return answer(request);
    },
  });
  return { client, seen };
}

const ok = (body: unknown) => () => Response.json(body);

describe("query form", () => {
  const { client, seen } = clientWith(ok({ data: [], count: 3 }));
  it.each([
    [
      "select with embeds, filters, order and range",
      () => client.from("orders").select("*, order_items(*), tables(table_number)").eq("merchant_id", "m").in("status", ["PENDING"]).gt("updated_at", "t").order("created_at", { ascending: false }).range(30, 59),
      { op: "select", table: "orders", columns: ["*"], embed: [{ table: "order_items", columns: ["*"] }, { table: "tables", columns: ["table_number"] }], where: [{ col: "merchant_id", op: "eq", value: "m" }, { col: "status", op: "in", value: ["PENDING"] }, { col: "updated_at", op: "gt", value: "t" }], order: [{ col: "created_at", dir: "desc" }], offset: 30, limit: 30 },
    ],
    [
      "nested embeds",
      () => client.from("items").select("id, item_modifier_groups(sort_order, modifier_groups(id, modifier_options(id)))").maybeSingle(),
      { op: "select", table: "items", columns: ["id"], embed: [{ table: "item_modifier_groups", columns: ["sort_order"], embed: [{ table: "modifier_groups", columns: ["id"], embed: [{ table: "modifier_options", columns: ["id"] }] }] }], single: "maybe" },
    ],
    ["exact count without rows", () => client.from("orders").select("*", { count: "exact", head: true }).eq("status", "PENDING"), { op: "count", table: "orders", columns: ["*"], where: [{ col: "status", op: "eq", value: "PENDING" }] }],
    ["update returning one row", () => client.from("merchants").update({ name: "x" }).eq("id", "m").select().single(), { op: "update", table: "merchants", values: { name: "x" }, where: [{ col: "id", op: "eq", value: "m" }], columns: ["*"], returning: true, single: "one" }],
    ["upsert with conflict key", () => client.from("item_translations").upsert([{ item_id: "i" }], { onConflict: "item_id, language_code" }), { op: "upsert", table: "item_translations", values: [{ item_id: "i" }], on_conflict: ["item_id", "language_code"] }],
    ["delete", () => client.from("item_modifier_groups").delete().eq("item_id", "i").is("sort_order", null), { op: "delete", table: "item_modifier_groups", where: [{ col: "item_id", op: "eq", value: "i" }, { col: "sort_order", op: "is", value: null }] }],
  ])("%s", async (_label, build, wire) => {
    const result = await build();
    expect(result).toMatchObject({ data: [], error: null, count: 3 });
    expect(seen.at(-1)).toMatchObject({ url: "http://127.0.0.1:9/db/v1/query", method: "POST", body: wire });
    expect(seen.at(-1)!.headers.get("apikey")).toBe("pk");
  });
});

describe("answers are values, never exceptions", () => {
  it.each([
    // Read by staff in toasts: what happened in their language, never the browser's "Failed to fetch".
    ["network failure", () => Promise.reject(new TypeError("Failed to fetch")),
      { message: "The server cannot be reached. Check the network connection and try again.", code: "NETWORK_ERROR", status: 0 }],
    ["backend error object", () => Response.json({ error: { message: "denied", code: "42501", status: 403 } }, { status: 403 }), { message: "denied", code: "42501", status: 403 }],
    ["non-JSON failure", () => new Response("Bad Gateway", { status: 502 }), { message: "Bad Gateway", status: 502 }],
    ["refusal coded in its details, worded by its code",
      () => Response.json({ error: { message: "Table 5 has an open session and cannot be reserved", code: "P0001", status: 400, details: { code: "table_in_use", params: { table: "5" } } } }, { status: 400 }),
      { message: "Table 5 has diners seated and cannot be reserved", code: "P0001", status: 400 }],
  ])("%s", async (_label, answer, error) => {
    const { client } = clientWith(answer as () => Promise<Response>);
    expect(await client.from("orders").select()).toMatchObject({ data: null, error });
    expect(await client.rpc("cancel_order", {})).toMatchObject({ data: null, error });
  });

  it("a malformed column list or an unencodable argument is an error answer without a request", async () => {
    const { client, seen } = clientWith(ok({ data: [] }));
    expect((await client.from("orders").select("*, order_items(*")).error?.message).toMatch(/Unbalanced/);
    expect((await client.rpc("cancel_order", { p_order_id: 1n })).error?.message).toMatch(/BigInt/);
    expect(seen).toHaveLength(0);
  });
});

describe("procedures, functions and storage", () => {
  it("sends named arguments, the session token and an idempotency key when given", async () => {
    const storage = memoryStorage();
    storage.setItem("m_vorel_sb_auth_token", JSON.stringify({ access_token: "jwt", refresh_token: "r", expires_at: Math.floor(Date.now() / 1000) + 3600, user: { id: "u" } }));
    const { client, seen } = clientWith(ok({ success: false, message: "no" }), storage);
    expect(await client.rpc("update_order_status_safe", { p_order_id: "o" }, { idempotencyKey: "k-1" })).toMatchObject({ data: { success: false, message: "no" }, error: null });
    expect(seen[0]!.url).toBe("http://127.0.0.1:9/db/v1/rpc/update_order_status_safe");
    expect(seen[0]!.headers.get("Authorization")).toBe("Bearer jwt");
    expect(seen[0]!.headers.get("Idempotency-Key")).toBe("k-1");
    await client.from("orders").select();
    expect(seen[1]!.headers.has("Idempotency-Key")).toBe(false);
  });

  it("invokes server functions and addresses storage objects", async () => {
    const { client, seen } = clientWith(({ url }) => (url.includes("/list/") ? Response.json([{ name: "a" }]) : Response.json({ ok: 1 })));
    expect(await client.functions.invoke("square-auth/devices", { body: {} })).toMatchObject({ data: { ok: 1 }, error: null });
    expect(seen[0]!.url).toBe("http://127.0.0.1:9/functions/v1/square-auth/devices");
    const bucket = client.storage.from("merchant-images");
    expect(await bucket.list("m1", { limit: 201 })).toMatchObject({ data: [{ name: "a" }] });
    expect(seen[1]!.url).toBe("http://127.0.0.1:9/storage/v1/list/merchant-images/m1?limit=201");
    await bucket.upload("m1/logo_m1", new Blob(["x"], { type: "image/png" }), { upsert: true, cacheControl: "3600" });
    expect(seen[2]).toMatchObject({ method: "PUT", url: "http://127.0.0.1:9/storage/v1/object/merchant-images/m1/logo_m1" });
    expect(seen[2]!.headers.get("x-upsert")).toBe("true");
    expect(bucket.getPublicUrl("m1/logo_m1").data.publicUrl).toBe("http://127.0.0.1:9/storage/v1/public/merchant-images/m1/logo_m1");
  });
});

describe("session", () => {
  const session = (token: string, refresh: string, inSeconds: number) => ({
    access_token: token, refresh_token: refresh, expires_in: inSeconds, user: { id: "u", app_metadata: { merchant_id: "m" } },
  });

  it("persists the session, refreshes an expiring one once for concurrent callers, and rotates the stored token", async () => {
    const storage = memoryStorage();
    let refreshes = 0;
    const { client } = clientWith(async ({ url, body }) => {
      if (url.endsWith("grant_type=password")) return Response.json(session("a1", "r1", 30));
      if (url.endsWith("grant_type=refresh_token")) {
        refreshes++;
        expect(body).toEqual({ refresh_token: "r1" });
        return Response.json(session("a2", "r2", 3600));
      }
      return Response.json({ data: [] });
    }, storage);
    await client.auth.signInWithPassword({ email: "a@b.c", password: "pw" });
    const [one, two] = await Promise.all([client.auth.getSession(), client.auth.getSession()]);
    expect(refreshes).toBe(1);
    expect(one.data?.session?.access_token).toBe("a2");
    expect(two.data?.session?.access_token).toBe("a2");
    expect(JSON.parse(storage.getItem("m_vorel_sb_auth_token")!).refresh_token).toBe("r2");
  });

  it("drops a session whose refresh token is refused, but keeps it through a network failure", async () => {
    const storage = memoryStorage();
    let offline = true;
    storage.setItem("m_vorel_sb_auth_token", JSON.stringify({ ...session("a", "r", 0), expires_at: 1 }));
    const { client } = clientWith(() =>
      offline ? Promise.reject(new TypeError("fetch failed")) : Response.json({ error: { message: "refresh_token_reused" } }, { status: 400 }),
    storage);
    expect((await client.auth.getSession()).data?.session?.access_token).toBe("a");
    offline = false;
    const after = await client.auth.getSession();
    expect(after.data?.session).toBeNull();
    expect(after.error?.status).toBe(400);
    expect(storage.getItem("m_vorel_sb_auth_token")).toBeNull();
  });
});
