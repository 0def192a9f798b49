import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Refusal } from "./refusals";

describe("a refusal in the reader's language", () => {
  beforeEach(() => {
    vi.resetModules();
    vi.stubGlobal("localStorage", { getItem: () => null, setItem: () => undefined });
  });

  it.each([
    ["fr-FR", { message: "\"Steak\" is sold out", code: "sold_out", params: { item: "Steak" } }, "Steak est épuisé"],
    ["zh-CN", { message: "\"Steak\" is sold out", code: "sold_out", params: { item: "Steak" } }, "Steak已售罄"],
    ["fr-FR", { message: "Please select at least 1 option(s) for \"Cuisson\".", code: "options_too_few", params: { n: 1, group: "Cuisson" } },
      "Veuillez choisir au moins 1 option(s) pour « Cuisson »."],
    ["zh-CN", { message: "Too many lines in one order (100 at most)", code: "order_lines_limit", params: { n: 100 } }, "一个订单最多可包含 100 行"],
    ["zh-CN", { message: "Cannot change an order from COMPLETED to PENDING" }, "Cannot change an order from COMPLETED to PENDING"],
    ["fr-FR", { message: "Something a newer backend says", code: "brand_new" }, "Something a newer backend says"],
  ] as [string, Refusal, string][])("%s: %j", async (language, refusal, shown) => {
    const i18n = await import("./i18n");
    const { refusalText } = await import("./refusals");
    await i18n.setLanguage(language);
    expect(refusalText(refusal)).toBe(shown);
  });

  it("reads a procedure's refusal with its code and parameters, and nothing else as one", async () => {
    const { refusalOf } = await import("./refusals");
    expect(refusalOf({ success: false, message: "x", code: "sold_out", params: { item: "Steak" } }))
      .toEqual({ message: "x", code: "sold_out", params: { item: "Steak" } });
    expect(refusalOf({ success: false, error: "Bad line" })).toEqual({ message: "Bad line" });
    expect(refusalOf({ success: true })).toBeNull();
    expect(refusalOf(null)).toBeNull();
  });
});
