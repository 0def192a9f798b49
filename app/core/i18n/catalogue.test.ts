import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import enUS from "./catalogue/en-US.json";
import frFR from "./catalogue/fr-FR.json";
import zhCN from "./catalogue/zh-CN.json";

const TABLES: Record<string, Record<string, string>> = { "en-US": enUS, "zh-CN": zhCN, "fr-FR": frFR };
const PLACEHOLDER_NAMES = new Set(["n", "name", "number", "message", "error", "status", "method", "field", "local", "current", "total", "parts", "msg", "version", "h", "m", "type", "label", "change", "orders", "completed", "open", "cancelled", "price", "time", "items", "item", "group", "line", "amount", "due", "from", "to", "table"]);
const placeholders = (text: string) => [...text.matchAll(/\{([a-zA-Z]+)\}/g)].map((m) => m[1]!);

describe("message catalogue", () => {
  const englishKeys = Object.keys(enUS);

  it("has the full key set, every text non-empty, in all three languages", () => {
    expect(englishKeys).toHaveLength(1405);
    for (const [code, table] of Object.entries(TABLES)) {
      expect(Object.keys(table), code).toEqual(englishKeys);
      const empty = englishKeys.filter((key) => !table[key]?.trim());
      expect(empty, code).toEqual([]);
    }
  });

  it("uses the same known placeholders, each at most once, in every language", () => {
    const problems: string[] = [];
    for (const key of englishKeys) {
      const english = placeholders(enUS[key as keyof typeof enUS]).sort();
      for (const [code, table] of Object.entries(TABLES)) {
        const found = placeholders(table[key]!);
        if (found.some((name) => !PLACEHOLDER_NAMES.has(name))) problems.push(`${code} ${key}: unknown placeholder`);
        if (new Set(found).size !== found.length) problems.push(`${code} ${key}: repeated placeholder`);
        if (JSON.stringify([...found].sort()) !== JSON.stringify(english)) problems.push(`${code} ${key}: ${found} vs ${english}`);
      }
    }
    expect(problems).toEqual([]);
  });

  it("names each language in its own words and gives the formatting locale", () => {
    for (const [code, table] of Object.entries(TABLES)) {
      expect(table["lang.code"]).toBe(code);
      expect([table["lang.en-US"], table["lang.zh-CN"], table["lang.fr-FR"]]).toEqual(["English", "简体中文", "Français"]);
    }
  });
});

describe("localisation service", () => {
  let stored: Record<string, string>;
  beforeEach(() => {
    vi.resetModules();
    stored = {};
    vi.stubGlobal("localStorage", { getItem: (k: string) => stored[k] ?? null, setItem: (k: string, v: string) => (stored[k] = v) });
  });
  afterEach(() => vi.unstubAllGlobals());

  it("starts in English when the stored language is not one of the catalogue's", async () => {
    stored.app_language = "de-DE";
    const { getLanguage, translate } = await import("./i18n");
    expect(getLanguage()).toBe("en-US");
    expect(translate("login.welcome")).toBe("Welcome back");
  });

  it("lists the supported languages in catalogue order", async () => {
    const { getSupportedLanguages } = await import("./i18n");
    expect(getSupportedLanguages()).toEqual([
      { code: "en-US", name: "English" },
      { code: "zh-CN", name: "简体中文" },
      { code: "fr-FR", name: "Français" },
    ]);
  });

  it("switches language, stores the choice, notifies, ignores unknown codes and shows a missing key as itself", async () => {
    const { getLanguage, setLanguage, translate } = await import("./i18n");
    await setLanguage("xx-XX");
    expect(getLanguage()).toBe("en-US");
    await setLanguage("fr-FR");
    expect(getLanguage()).toBe("fr-FR");
    expect(stored.app_language).toBe("fr-FR");
    expect(translate("login.sign_in")).toBe("Se connecter");
    expect(translate("no.such_key")).toBe("no.such_key");
  });

  it("interpolates each placeholder once", async () => {
    const { interpolate } = await import("./i18n");
    expect(interpolate("Error: {message}", { message: "boom" })).toBe("Error: boom");
    expect(interpolate("Page {current} of {total}", { current: 2, total: 5 })).toBe("Page 2 of 5");
    expect(interpolate("Tel: {number}", { number: "$& $1 $$" }), "a value is text, never a pattern").toBe("Tel: $& $1 $$");
  });
});
