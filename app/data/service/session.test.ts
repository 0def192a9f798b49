// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeBackend } from "../testing/fakeBackend";
import { freshDb } from "../testing/localDb";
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
