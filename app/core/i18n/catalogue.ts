import enUS from "./catalogue/en-US.json";

export type Messages = Readonly<Record<string, string>>;

export const LANGUAGE_CODES = ["en-US", "zh-CN", "fr-FR"] as const;
export type LanguageCode = (typeof LANGUAGE_CODES)[number];

export const isLanguageCode = (code: unknown): code is LanguageCode =>
  typeof code === "string" && (LANGUAGE_CODES as readonly string[]).includes(code);

// English ships with the first script; the other tables load on first use to keep start-up light.
const LOADERS: Record<LanguageCode, () => Promise<Messages>> = {
  "en-US": async () => enUS,
  "zh-CN": async () => (await import("./catalogue/zh-CN.json")).default,
  "fr-FR": async () => (await import("./catalogue/fr-FR.json")).default,
};

const loaded = new Map<LanguageCode, Messages>([["en-US", enUS]]);

export async function loadMessages(code: LanguageCode): Promise<Messages> {
  const cached = loaded.get(code);
  if (cached) return cached;
  const messages = await LOADERS[code]();
  loaded.set(code, messages);
  return messages;
}

/** The table of a language already loaded; an empty table until then. */
export const messagesFor = (code: LanguageCode): Messages => loaded.get(code) ?? {};

/** Names of the languages in their own words, as the chooser lists them. */
export const LANGUAGE_NAMES: Readonly<Record<LanguageCode, string>> = {
  "en-US": enUS["lang.en-US"],
  "zh-CN": enUS["lang.zh-CN"],
  "fr-FR": enUS["lang.fr-FR"],
};
