import { describe, expect, it } from "vitest";
import type { Refusal } from "./backend";
import { menuNames, textsFor } from "./i18n";
import { refusalText } from "./refusals";
import type { DinerTable } from "./types";

const menu: DinerTable["menu"] = {
  categories: [],
  items: [{
    id: "steak", category_id: null, name: "Steak", description: null, price: 20, image_url: null, is_available: true,
    translations: { "fr-FR": { name: "Entrecôte" }, "zh-CN": { name: "牛排" } },
    modifier_groups: [{ id: "doneness", name: "Doneness", translations: { "fr-FR": { name: "Cuisson" }, "zh-CN": { name: "熟度" } }, options: [] }],
  }, {
    id: "fries", category_id: null, name: "Fries", description: null, price: 4, image_url: null, is_available: false,
    translations: { "zh-CN": { name: "薯条" } }, modifier_groups: [],
  }],
};

describe("a refusal in the reader's language", () => {
  it.each([
    ["fr-FR", { error: "\"Steak\" is sold out", code: "sold_out", params: { item_id: "steak", item: "Steak" } }, "Entrecôte est épuisé."],
    ["zh-CN", { error: "\"Steak\" is sold out", code: "sold_out", params: { item_id: "steak", item: "Steak" } }, "牛排已售罄。"],
    ["fr-FR", { error: "Please select at least 1 option(s) for \"Doneness\".", code: "options_too_few", params: { n: 1, group_id: "doneness", group: "Doneness" } },
      "Veuillez choisir au moins 1 option(s) pour « Cuisson »."],
    ["zh-CN", { error: "No longer available: \"Steak\", \"Fries\"", code: "no_longer_available", params: { item_ids: ["steak", "fries"], names: "\"Steak\", \"Fries\"" } },
      "已不再供应：牛排, 薯条。您可以送出其余菜品。"],
    ["fr-FR", { error: "No longer available: \"Gone\"", code: "no_longer_available", params: { item_ids: ["gone"], names: "\"Gone\"" } },
      "Plus disponible : \"Gone\". Vous pouvez envoyer le reste."],
    ["zh-CN", { error: "A table can send 30 rounds a minute. Please wait a moment.", code: "rounds_per_minute", params: { n: 30 } }, "每桌每分钟最多可送出 30 次订单，请稍候。"],
    ["fr-FR", { error: "Table not found", code: "table_not_found", params: {} }, "Ce code de table n'est pas valide. Veuillez demander au personnel."],
    ["zh-CN", { error: "This table's order has been closed.", code: "session_ended", params: {} }, "本桌订单已关闭。请重新扫描桌上的二维码开始新的订单。"],
    ["fr-FR", { error: "Failed to fetch", code: "unreachable" }, "Impossible de joindre le restaurant pour le moment. Vérifiez votre connexion et réessayez."],
    ["zh-CN", { error: "HTTP 502", code: "unreachable" }, "暂时无法连接餐厅，请检查网络后重试。"],
    ["fr-FR", { error: "Too many unknown table codes. Please wait a minute and try again.", code: "over_request_rate_limit" },
      "Trop de codes de table inconnus. Veuillez patienter une minute puis réessayer."],
    ["fr-FR", { error: "Something new the page does not know" }, "Something new the page does not know"],
    ["zh-CN", { error: "A code from a newer backend", code: "brand_new", params: {} }, "A code from a newer backend"],
  ] as [string, Refusal, string][])("%s: %j", (language, refusal, shown) => {
    expect(refusalText(textsFor(language), refusal, menuNames(menu, language))).toBe(shown);
  });
});
