import { backendClient } from "../../core/backend";

export interface LanguageRecord {
  code: string;
  name: string;
  native_name: string;
  flag_emoji?: string | null;
  is_active?: boolean;
  sort_order?: number;
}

/** The active menu languages in their order; `error` when they cannot be read. */
export async function getActiveLanguages(): Promise<{ data: LanguageRecord[]; error?: string }> {
  const { data, error } = await backendClient.from("languages").select("*").eq("is_active", true).order("sort_order", { ascending: true });
  if (error) return { data: [], error: error.message };
  return { data: (data as LanguageRecord[] | null) ?? [] };
}
