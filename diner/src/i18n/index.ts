import type { MenuItem } from "../types";
import enUS from "./en-US.json";
import frFR from "./fr-FR.json";
import zhCN from "./zh-CN.json";
import type laterEnUS from "./later/en-US.json";

/** The first paint's texts and those of the parts fetched after it (./later). */
export type TextKey = keyof typeof enUS | keyof typeof laterEnUS;
type Catalogue = Partial<Record<TextKey, string>>;
const CATALOGUES: Record<string, Catalogue> = { "en-US": { ...enUS }, "fr-FR": { ...frFR }, "zh-CN": { ...zhCN } };

/** Adds the texts of the page's later parts, by language. */
export function addTexts(more: Record<string, Catalogue>) {
  for (const [tag, texts] of Object.entries(more)) Object.assign(CATALOGUES[tag] ??= {}, texts);
}

/** The languages this page has texts in: those it speaks before it knows the store's. */
export const PAGE_LANGUAGES = Object.keys(CATALOGUES);

export const LANGUAGE_NAMES: Record<string, string> = { "en-US": "English", "fr-FR": "Français", "zh-CN": "中文" };

const primary = (tag: string) => tag.toLowerCase().split("-")[0];

/**
 * The store's languages (its default first), and of them the first the phone asks for, by exact tag
 * then by language alone; the store's default when none matches.
 */
export function chooseLanguage(supported: readonly string[] | null | undefined, storeDefault: string | null | undefined,
                               phone: readonly string[]): { language: string; offered: string[] } {
  const fallback = storeDefault || "en-US";
  const offered = [...new Set([fallback, ...(supported ?? [])].filter(Boolean))];
  for (const wanted of phone) {
    const exact = offered.find((tag) => tag.toLowerCase() === wanted.toLowerCase());
    if (exact) return { language: exact, offered };
  }
  for (const wanted of phone) {
    const loose = offered.find((tag) => primary(tag) === primary(wanted));
    if (loose) return { language: loose, offered };
  }
  return { language: fallback, offered };
}

/** Page texts in `language`, English where this page has no catalogue for it. */
export function textsFor(language: string) {
  const catalogue = CATALOGUES[language] ?? CATALOGUES[Object.keys(CATALOGUES).find((tag) => primary(tag) === primary(language)) ?? "en-US"]!;
  return (key: TextKey, values: Record<string, string | number> = {}) =>
    (catalogue[key] ?? "").replace(/\{(\w+)\}/g, (whole, name: string) => (name in values ? String(values[name]) : whole));
}

export type Texts = ReturnType<typeof textsFor>;

/** The menu's items and option groups by id, named in `language`. */
export function menuNames(menu: { items: readonly MenuItem[] } | undefined, language: string): Map<string, string> {
  const names = new Map<string, string>();
  for (const item of menu?.items ?? []) {
    names.set(item.id, translated(item, language).name);
    for (const group of item.modifier_groups) names.set(group.id, translated(group, language).name);
  }
  return names;
}

/** The name (or description) in `language`, the catalogue's own text when there is no translation. */
export function translated(record: { name?: string | null; description?: string | null; translations?: Record<string, { name?: string | null; description?: string | null } | undefined> },
                           language: string): { name: string; description: string | null } {
  const t = record.translations?.[language];
  return { name: t?.name || record.name || "", description: t?.description || record.description || null };
}
