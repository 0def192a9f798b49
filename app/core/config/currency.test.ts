import { afterEach, describe, expect, it, vi } from "vitest";
import { getCurrencySymbol } from "./currency";

const withMerchant = (raw: string | null) =>
  vi.stubGlobal("localStorage", { getItem: (key: string) => (key === "m_vorel_merchant" ? raw : null) });

describe("getCurrencySymbol", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    [JSON.stringify({ currency_code: "eur" }), "€"],
    [JSON.stringify({ currency_code: "GBP" }), "£"],
    [JSON.stringify({ currency_code: "JPY" }), "¥"],
    [JSON.stringify({ currency_code: "KRW" }), "₩"],
    [JSON.stringify({ currency_code: "CHF" }), "$"],
    [JSON.stringify({}), "$"],
    [null, "$"],
    ["{not json", "$"],
  ])("cached merchant %s gives %s", (raw, symbol) => {
    withMerchant(raw);
    expect(getCurrencySymbol()).toBe(symbol);
  });
});
