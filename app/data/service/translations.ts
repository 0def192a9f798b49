import { backendClient } from "../../core/backend";
import { nowIso } from "../util/env";
import { getSession } from "./session";

export type TranslationMap = Record<string, { name?: string; description?: string | null }>;

export async function generateTranslations(sourceText: string, sourceLang: string, targetLangs: string[]) {
  const token = (await getSession())?.access_token;
  if (!token) return { success: false, error: "Not authenticated" };
  const { data, error } = await backendClient.functions.invoke("ai-translate", {
    headers: { Authorization: `Bearer ${token}` },
    body: { source_text: sourceText, source_lang: sourceLang, target_langs: targetLangs, context: "menu_item" },
  });
  if (error) return { success: false, error: error.message };
  if (!data) return { success: false, error: "No response from AI translation service" };
  return data as { success: boolean; data?: { translations: TranslationMap } };
}

function rowsOf(ownerColumn: string, ownerId: string, translations: TranslationMap) {
  const now = nowIso();
  return Object.entries(translations).map(([language, t]) => ({
    [ownerColumn]: ownerId,
    language_code: language,
    translated_name: t.name,
    translated_description: t.description ?? null,
    updated_at: now,
  }));
}

export const saveTranslations = (table: string, ownerColumn: string, ownerId: string, translations: TranslationMap) =>
  backendClient.from(table).upsert(rowsOf(ownerColumn, ownerId, translations), { onConflict: `${ownerColumn},language_code` });

const save = (table: string, ownerColumn: string) => (ownerId: string, translations: TranslationMap) =>
  saveTranslations(table, ownerColumn, ownerId, translations);

const read = (table: string, ownerColumn: string) => async (ownerId: string) => {
  const { data, error } = await backendClient.from(table).select("*").eq(ownerColumn, ownerId);
  return error || !Array.isArray(data) ? [] : data;
};

export const saveItemTranslations = save("item_translations", "item_id");
export const getItemTranslations = read("item_translations", "item_id");
export const saveCategoryTranslations = save("category_translations", "category_id");
export const getCategoryTranslations = read("category_translations", "category_id");
