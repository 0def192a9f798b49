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

  it.each([
    ["fr-FR", { message: "Cannot change an order from CANCELLED to CONFIRMED", code: "status_change_refused", params: { from: "CANCELLED", to: "CONFIRMED" } },
      "Impossible de passer une commande de ANNULÉE à CONFIRMÉE"],
    ["zh-CN", { message: "Cannot change an order from CANCELLED to CONFIRMED", code: "status_change_refused", params: { from: "CANCELLED", to: "CONFIRMED" } },
      "订单无法从已取消改为已确认"],
    ["fr-FR", { message: "The amount 12.5 does not match the 10.00 due", code: "amount_mismatch", params: { amount: "12.5", due: "10.00" } },
      "Le montant de 12,50 ne correspond pas aux 10,00 dus"],
    ["zh-CN", { message: "Only 2 of \"Frites\" are left to pay", code: "line_quantity_left", params: { n: 2, item: "Frites" } }, "“Frites”只剩 2 份未付款"],
    ["fr-FR", { message: "Table 2 is not free", code: "table_not_free", params: { table: "2" } }, "La table 2 n'est pas libre"],
    ["fr-FR", { message: "Table T2 is not free", code: "table_not_free", params: { table: "Table T2" } }, "La Table T2 n'est pas libre"],
    ["zh-CN", { message: "Table 5 has a payment on its order; settle it before merging", code: "table_has_payment", params: { table: "5" } },
      "5 号桌的订单已有付款，请先结清再合并"],
    ["zh-CN", { message: "Table B2 has an open session and cannot be reserved", code: "table_in_use", params: { table: "B2" } }, "B2 号桌已有客人就座，无法预订"],
    ["zh-CN", { message: "A pending order has nothing in the kitchen", code: "order_not_in_kitchen", params: { status: "PENDING" } }, "该订单待确认，厨房中没有它的菜品"],
  ] as [string, Refusal, string][])("staff read %s: %j", async (language, refusal, shown) => {
    const i18n = await import("./i18n");
    const { refusalText } = await import("./refusals");
    await i18n.setLanguage(language);
    expect(refusalText(refusal)).toBe(shown);
  });

  it("words a procedure's refused answer, and nothing for an answer that is no refusal", async () => {
    const i18n = await import("./i18n");
    const { refusalOfAnswer } = await import("./refusals");
    await i18n.setLanguage("fr-FR");
    expect(refusalOfAnswer({ success: false, message: "This order is already paid", code: "order_already_paid", params: {} })).toBe("Cette commande est déjà payée");
    expect(refusalOfAnswer({ success: false, message: "Something newer" })).toBe("Something newer");
    expect(refusalOfAnswer({ success: false })).toBeNull();
    expect(refusalOfAnswer({ success: true, order: {} })).toBeNull();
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
