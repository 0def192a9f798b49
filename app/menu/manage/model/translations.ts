// The editors' translation maps: language code → name and description, as stored and as generated.

export interface TranslationEntry {
  name: string;
  description: string;
}
export type TranslationMap = Record<string, TranslationEntry>;

export interface TranslationRow {
  language_code: string;
  translated_name?: string | null;
  translated_description?: string | null;
}

interface MerchantLanguages {
  supported_languages?: string[] | null;
  default_language_code?: string | null;
}

const DEFAULT_TARGETS = ["en-US", "zh-CN", "fr-FR", "ja-JP"];

export const defaultLanguage = (merchant: MerchantLanguages | null | undefined) => merchant?.default_language_code || "en-US";

export const supportedLanguages = (merchant: MerchantLanguages | null | undefined): string[] =>
  Array.isArray(merchant?.supported_languages) ? merchant.supported_languages : [];

export function translationTargets(merchant: MerchantLanguages | null | undefined): string[] {
  const supported = supportedLanguages(merchant);
  return supported.length > 0 ? supported : DEFAULT_TARGETS;
}

export const sourceText = (name: string, description: string) => `${name} | ${description ?? ""}`;

/** Stored rows as a map, one entry per language. */
export function mapOfRows(rows: readonly TranslationRow[]): TranslationMap {
  const map: TranslationMap = {};
  for (const row of rows) {
    map[row.language_code] = { name: row.translated_name ?? "", description: row.translated_description ?? "" };
  }
  return map;
}

/** The entries the editor shows: those of the supported languages when the store names any. */
export function shownLanguages(map: TranslationMap, supported: readonly string[]): string[] {
  const languages = Object.keys(map);
  return supported.length > 0 ? languages.filter((code) => supported.includes(code)) : languages;
}

export interface GeneratedTranslations {
  /** The polished source text, when the reply covered the source language. */
  source?: TranslationEntry;
  /** The other target languages the reply covered. */
  others: TranslationMap;
}

/** A reply's map kept to the asked languages, the source language split off as the polish. */
export function splitGenerated(
  reply: Record<string, { name?: string | null; description?: string | null }>,
  targets: readonly string[],
  sourceLang: string,
): GeneratedTranslations {
  const others: TranslationMap = {};
  let source: TranslationEntry | undefined;
  for (const code of targets) {
    const entry = reply[code];
    if (!entry || typeof entry.name !== "string") continue;
    const kept = { name: entry.name, description: entry.description ?? "" };
    if (code === sourceLang) source = kept;
    else others[code] = kept;
  }
  return { source, others };
}
