import { describe, expect, it } from "vitest";
import { BUILT_IN_TEMPLATES, resetRequest } from "./templates";

describe("store reset request", () => {
  it("asks for the empty store with the all-zero template id and the generic restaurant type", () => {
    expect(resetRequest(null)).toEqual({
      templateId: "e1b10000-0000-4000-a000-000000000000",
      restaurantType: "Restaurant",
      languageCode: "en-US",
      supportedLanguages: ["en-US"],
    });
  });

  it("asks for a built-in template by its id, its name as the restaurant type", () => {
    const steakhouse = BUILT_IN_TEMPLATES.find((t) => t.name === "Steakhouse")!;
    expect(resetRequest(steakhouse)).toMatchObject({ templateId: "e1b10000-0000-4000-a000-000000000005", restaurantType: "Steakhouse" });
  });
});
