import { useState } from "react";
import { api, type Merchant } from "../../data";
import { defaultLanguage, sourceText, splitGenerated, translationTargets, type GeneratedTranslations } from "./model/translations";

export type TranslateOutcome = { ok: true; result: GeneratedTranslations } | { ok: false; failed: "reply" | "call"; message?: string };

/** One run of the "ai-translate" function for a name and description, with its busy flag. */
export function useAutoTranslate() {
  const [running, setRunning] = useState(false);
  const run = async (merchant: Merchant | null, name: string, description: string): Promise<TranslateOutcome | null> => {
    if (running || !name.trim()) return null;
    setRunning(true);
    try {
      const targets = translationTargets(merchant);
      const sourceLang = defaultLanguage(merchant);
      const reply = await api.generateTranslations(sourceText(name, description), sourceLang, targets);
      const translations = reply.success && "data" in reply ? reply.data?.translations : undefined;
      if (!translations) return { ok: false, failed: "reply" };
      return { ok: true, result: splitGenerated(translations, targets, sourceLang) };
    } catch (error) {
      return { ok: false, failed: "call", message: error instanceof Error ? error.message : undefined };
    } finally {
      setRunning(false);
    }
  };
  return { running, run };
}
