import { describe, expect, it } from "vitest";
import { computeTaxLines, formatMoney, formatMoneyCompact, localeMoneyFormat, taxLineLabel, toAmount } from ".";

describe("tax lines", () => {
  it.each([
    ["fraction", { name: "VAT", type: "PERCENTAGE", value: 0.08 }, 200, 16, "VAT (8%)"],
    ["percentage", { name: "VAT", type: "PERCENTAGE", value: 8 }, 200, 16, "VAT (8%)"],
    ["fraction with float residue", { name: "GST", type: "PERCENTAGE", value: 0.13 }, 10, 1.3, "GST (13%)"],
    ["numeric text", { name: "PST", type: "PERCENTAGE", value: "7.5" }, 100, 7.5, "PST (7.5%)"],
    ["exactly one", { name: "Levy", type: "PERCENTAGE", value: 1 }, 50, 0.5, "Levy (1%)"],
    ["non-numeric percentage", { name: "Odd", type: "PERCENTAGE", value: "n/a" }, 100, 0, "Odd"],
    ["fixed fee ignores the base", { name: "Bag", type: "FIXED", value: 2 }, 999, 2, "Bag"],
    ["nameless", { type: "PERCENTAGE", value: 5 }, 20, 1, "Tax (5%)"],
  ])("%s", (_case, tax, base, amount, label) => {
    const [line] = computeTaxLines([tax], base);
    expect(line).toMatchObject({ ...tax });
    expect(line!.amount).toBeCloseTo(amount, 10);
    expect(taxLineLabel(tax)).toBe(label);
  });
});

describe("money", () => {
  it.each([
    [12.5, "$", "$12.50"],
    ["7", "€", "€7.00"],
    ["abc", "$", "$0.00"],
    [null, "£", "£0.00"],
    [1234567.891, "$", "$1234567.89"],
  ])("formats %o with %s as %s", (value, symbol, text) => {
    expect(formatMoney(value, symbol)).toBe(text);
  });

  it("reads numeric text", () => {
    expect(toAmount("11.30")).toBe(11.3);
  });

  it.each([
    [12, "12"],
    [12.5, "12.50"],
    [Number.NaN, "0"],
  ])("compact money %d", (value, text) => {
    expect(formatMoneyCompact(value)).toBe(text);
  });

  it.each([
    ["en-US", "EUR", "12.5", "€12.50"],
    ["en-US", null, 3, "$3.00"],
    ["en-US", "not a code", 3, "3.00"],
    ["en-US", "USD", "abc", "$0.00"],
  ])("writes money for %s in %s: %o as %s", (language, code, value, text) => {
    expect(localeMoneyFormat(language, code)(value)).toBe(text);
  });
});
