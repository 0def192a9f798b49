import { describe, expect, it } from "vitest";
import { BUILT_IN_TEMPLATES, emptyStoreChoice, resetRequest, restaurantTypeOf } from "./templates";

describe("store reset request", () => {
  it("asks for the empty store with the all-zero template id and the generic restaurant type", () => {
    expect(resetRequest(null, null)).toEqual({
      templateId: "e1b10000-0000-4000-a000-000000000000",
      restaurantType: "Restaurant",
      languageCode: "en-US",
      supportedLanguages: ["en-US"],
    });
  });

  it("asks for a built-in template by its id, its name as the restaurant type", () => {
    const steakhouse = BUILT_IN_TEMPLATES.find((t) => t.name === "Steakhouse")!;
    expect(resetRequest(steakhouse, null)).toMatchObject({ templateId: "e1b10000-0000-4000-a000-000000000005", restaurantType: "Steakhouse" });
  });

  it.each([
    [{ default_language_code: "fr-FR", supported_languages: ["fr-FR", "en-US", "zh-CN"] }, "fr-FR", ["fr-FR", "en-US", "zh-CN"]],
    [{ default_language_code: "zh-CN", supported_languages: ["en-US"] }, "zh-CN", ["zh-CN", "en-US"]],
  ])("keeps the store's diner languages %j", (merchant, languageCode, supportedLanguages) => {
    expect(resetRequest(null, merchant)).toMatchObject({ languageCode, supportedLanguages });
  });
});

describe("the empty store at sign-up", () => {
  it("is applied like a template with the generic restaurant type", () => {
    const empty = emptyStoreChoice("Start from an empty menu", "");
    expect(empty.id).toBe("e1b10000-0000-4000-a000-000000000000");
    expect(restaurantTypeOf(empty)).toBe("Restaurant");
    expect(restaurantTypeOf(BUILT_IN_TEMPLATES[4]!)).toBe("Steakhouse");
  });
});
