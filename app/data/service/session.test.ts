// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeBackend } from "../testing/fakeBackend";
import { freshDb } from "../testing/localDb";
import { getHomeStats, dateInZone } from "./homeStats";
import { MERCHANT_CACHED_AT_KEY, MERCHANT_KEY } from "./keys";
import { ensureMerchantProfile, refreshCachedMerchant } from "./session";

let backend: FakeBackend;

function base64url(value: object): string {
  return btoa(JSON.stringify(value)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function signIn(session: object) {
  localStorage.setItem("m_vorel_sb_auth_token", JSON.stringify(session));
  backend = new FakeBackend(localStorage).install();
}

beforeEach(() => {
  localStorage.clear();
  freshDb();
  window.location.hash = "#/home";
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("ensureMerchantProfile", () => {
  it("finds the merchant through the token's payload when the session user lacks it", async () => {
    const token = `h.${base64url({ sub: "u1", app_metadata: { merchant_id: "m-42" } })}.s`;
    signIn({ access_token: token, refresh_token: "r", expires_at: Math.floor(Date.now() / 1000) + 3600, user: { id: "u1", app_metadata: {} } });
    backend.tables.merchants = [{ id: "m-42", name: "Luna" }];
    const merchant = await ensureMerchantProfile();
    expect(merchant).toMatchObject({ id: "m-42", name: "Luna" });
    expect(JSON.parse(localStorage.getItem(MERCHANT_KEY)!)).toMatchObject({ id: "m-42" });
  });

  it("answers a fresh cached merchant without asking, and a stale one when the backend cannot be reached", async () => {
    signIn({ access_token: "a.b.c", refresh_token: "r", expires_at: Math.floor(Date.now() / 1000) + 3600, user: { id: "u1", app_metadata: { merchant_id: "m1" } } });
    localStorage.setItem(MERCHANT_KEY, JSON.stringify({ id: "m1", name: "cached" }));
    localStorage.setItem(MERCHANT_CACHED_AT_KEY, String(Date.now()));
    expect(await ensureMerchantProfile()).toMatchObject({ name: "cached" });
    expect(backend.queries()).toHaveLength(0);

    localStorage.setItem(MERCHANT_CACHED_AT_KEY, String(Date.now() - 31 * 60_000));
    backend.failWhen = () => 503;
    expect(await ensureMerchantProfile()).toMatchObject({ name: "cached" });
  });

  it("sends a visitor without session on a private route to the sign-in page", async () => {
    signIn({});
    expect(await ensureMerchantProfile()).toBeNull();
    expect(window.location.hash).toBe("#/login");
  });
});

describe("home statistics", () => {
  it("counts today's orders by the date of a zone ahead of UTC", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    // 23:30 UTC on the 14th is already the 15th in Auckland.
    vi.setSystemTime(new Date("2026-03-14T23:30:00Z"));
    signIn({ access_token: "a.b.c", refresh_token: "r", expires_at: Math.floor(Date.now() / 1000) + 3600, user: { id: "u1" } });
    localStorage.setItem(MERCHANT_KEY, JSON.stringify({ id: "m1", timezone: "Pacific/Auckland" }));
    backend.tables.tables = [
      { merchant_id: "m1", is_active: true, status: "ACTIVE" },
      { merchant_id: "m1", is_active: true, status: "AVAILABLE" },
      { merchant_id: "m1", is_active: false, status: "ACTIVE" },
    ];
    backend.tables.orders = [
      { merchant_id: "m1", business_date: "2026-03-15", status: "PENDING" },
      { merchant_id: "m1", business_date: "2026-03-15", status: "COMPLETED" },
      { merchant_id: "m1", business_date: "2026-03-14", status: "CONFIRMED" },
      { merchant_id: "m1", business_date: "2026-03-14", status: "COMPLETED" },
    ];
    backend.tables.service_requests = [{ merchant_id: "m1", status: "PENDING" }];

    expect(await getHomeStats("m1")).toEqual({
      totalTables: 2, activeTables: 1, todayIncompleteOrders: 1, todayCompletedOrders: 1, activeOrders: 2, pendingServiceRequests: 1,
    });
    expect(dateInZone(new Date(), "UTC")).toBe("2026-03-14");
  });
});

describe("refreshCachedMerchant", () => {
  it("keeps the store's settings as read, and the cached ones when the read fails", async () => {
    backend = new FakeBackend(localStorage).install();
    localStorage.setItem(MERCHANT_KEY, JSON.stringify({ id: "m1", currency_code: "USD", updated_at: "2026-03-14T10:00:00.000000Z" }));
    backend.tables.merchants = [{ id: "m1", currency_code: "EUR", timezone: "Europe/Paris", updated_at: "2026-03-14T11:00:00.000000Z" }];
    await refreshCachedMerchant("m1");
    expect(JSON.parse(localStorage.getItem(MERCHANT_KEY)!)).toMatchObject({ currency_code: "EUR", timezone: "Europe/Paris" });

    backend.tables.merchants = [{ id: "m1", currency_code: "GBP", updated_at: "2026-03-14T12:00:00.000000Z" }];
    backend.failWhen = () => 503;
    await refreshCachedMerchant("m1");
    expect(JSON.parse(localStorage.getItem(MERCHANT_KEY)!)).toMatchObject({ currency_code: "EUR" });
  });
});
