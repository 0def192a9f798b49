import { describe, expect, it } from "vitest";
import { formOf, fractionRatesLabel, newTax, normalizeTimeZone, offsetLabel, parseTaxValue, payloadOf, rateReadAsFraction, timeZoneOptions, toggleLanguage, withDefaultLanguage, zoneNames } from "./profileForm";

describe("profile form", () => {
  it("loads a stored merchant with page ids on its taxes and saves it without them", () => {
    const form = formOf({
      id: "m1", name: "Bistro", timezone: "  Europe/Paris ", supported_languages: ["en-US"],
      taxes: [{ name: "VAT", type: "PERCENTAGE", value: 20 } as never, { id: "kept", name: "Fee", type: "FIXED", value: 2 } as never],
    } as never, 42);
    expect(form.taxes.map((t) => t.id)).toEqual(["tax-0-42", "kept"]);
    expect(form.order_number_type).toBe("TIMESTAMP");
    const saved = payloadOf(form);
    expect(saved.timezone).toBe("Europe/Paris");
    expect(saved.taxes).toEqual([{ name: "VAT", type: "PERCENTAGE", value: 20 }, { name: "Fee", type: "FIXED", value: 2 }]);
    expect(saved).not.toHaveProperty("id");
  });

  it.each([["", "UTC"], ["  ", "UTC"], [" Asia/Tokyo ", "Asia/Tokyo"], ["Mars/Base", "Mars/Base"], [null, "UTC"]])(
    "normalises the time zone %j to %j", (zone, expected) => expect(normalizeTimeZone(zone)).toBe(expected));

  it("labels offsets as UTC, falling back to UTC+0", () => {
    const winter = new Date("2026-01-15T12:00:00Z");
    expect(offsetLabel("America/St_Johns", winter)).toBe("(UTC-3:30)");
    expect(offsetLabel("", winter)).toBe("(UTC+0)");
    expect(offsetLabel("Not/AZone", winter)).toBe("(UTC+0)");
  });

  it("starts a tax at 8 % and reads unparsable values as 0", () => {
    expect(newTax(7)).toEqual({ id: "tax-7", name: "", type: "PERCENTAGE", value: 8 });
    expect([parseTaxValue("abc"), parseTaxValue("2.5"), parseTaxValue("-1")]).toEqual([0, 2.5, 0]);
  });

  it("makes a chosen default language supported and refuses to remove it", () => {
    const form = withDefaultLanguage(formOf({ id: "m1", supported_languages: ["en-US"] } as never), "fr-FR");
    expect(form.supported_languages).toEqual(["en-US", "fr-FR"]);
    expect(toggleLanguage(form, "fr-FR")).toBeNull();
    expect(toggleLanguage(form, "en-US")?.supported_languages).toEqual(["fr-FR"]);
    expect(toggleLanguage(form, "ja-JP")?.supported_languages).toEqual(["en-US", "fr-FR", "ja-JP"]);
  });
});

describe("time zone list", () => {
  it("offers every IANA zone, UTC first, named with spaces and its offset", () => {
    const options = timeZoneOptions();
    expect(options.length).toBeGreaterThan(300);
    expect(options[0]).toMatchObject({ value: "UTC", label: "UTC" });
    expect(options.find((o) => o.value === "America/Sao_Paulo")).toMatchObject({ label: "America/Sao Paulo", rightLabel: "(UTC-3)" });
    for (const zone of ["Europe/Lisbon", "Europe/Warsaw", "Asia/Kathmandu", "Pacific/Chatham"]) expect(options.some((o) => o.value === zone), zone).toBe(true);
  });

  it("still offers UTC when the platform cannot list its zones", () => {
    expect(zoneNames(() => { throw new RangeError("unsupported"); })[0]).toBe("UTC");
  });
});

describe("a tax value below 1", () => {
  const tax = (value: number, type: "PERCENTAGE" | "FIXED" = "PERCENTAGE", name = "VAT") => ({ id: name, name, type, value });
  it.each([[0.5, 50], [0.08, 8], [0.13, 13], [1, null], [8, null], [0, null]])("%s %% is charged as %s %%", (value, charged) => {
    expect(rateReadAsFraction(tax(value))).toBe(charged);
  });

  it("names only the percentages charged as fractions when asking before saving", () => {
    expect(fractionRatesLabel([tax(0.5), tax(0.5, "FIXED", "Fee"), tax(8, "PERCENTAGE", "GST"), tax(0.02, "PERCENTAGE", "")])).toBe("VAT 50%, Tax 2%");
    expect(fractionRatesLabel([tax(8)])).toBe("");
  });
});
