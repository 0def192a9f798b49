import { describe, expect, it } from "vitest";
import { chooseLanguage, textsFor, translated } from "./index";
import "./later";

describe("diner language", () => {
  it.each([
    ["the phone's exact language", ["en-US", "fr-FR"], "en-US", ["fr-FR", "en-US"], "fr-FR"],
    ["the phone's language by its first part", ["en-US", "fr-FR"], "en-US", ["fr-CA"], "fr-FR"],
    ["an exact match anywhere beats a loose first one", ["en-US", "en-GB"], "en-US", ["en-AU", "en-GB"], "en-GB"],
    ["the store's default when the phone asks for none of them", ["en-US", "fr-FR"], "fr-FR", ["de-DE"], "fr-FR"],
    ["never a language the store does not offer", ["en-US"], "en-US", ["zh-CN"], "en-US"],
    ["a store without a list still offers its default", null, "zh-CN", ["zh-TW"], "zh-CN"],
  ] as const)("%s", (_case, supported, storeDefault, phone, expected) => {
    expect(chooseLanguage(supported, storeDefault, phone).language).toBe(expected);
  });

  it("offers the store's default first, once", () => {
    expect(chooseLanguage(["fr-FR", "en-US"], "en-US", []).offered).toEqual(["en-US", "fr-FR"]);
  });

  it("fills placeholders and falls back to English texts for a language without a catalogue", () => {
    expect(textsFor("fr-FR")("view_cart", { count: 2 })).toBe("Voir le panier · 2");
    expect(textsFor("fr-CA")("send_to_kitchen")).toBe("Envoyer en cuisine");
    expect(textsFor("de-DE")("send_to_kitchen")).toBe("Send to kitchen");
  });

  it("reads menu names in the chosen language, the catalogue's own where untranslated", () => {
    const item = { name: "Fries", description: "Crispy", translations: { "fr-FR": { name: "Frites", description: null } } };
    expect(translated(item, "fr-FR")).toEqual({ name: "Frites", description: "Crispy" });
    expect(translated(item, "zh-CN")).toEqual({ name: "Fries", description: "Crispy" });
  });
});
