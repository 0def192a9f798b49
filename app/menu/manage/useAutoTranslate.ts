import { useState } from "react";
import { api, type Merchant } from "../../data";
import { defaultLanguage, sourceText, splitGenerated, translationTargets, type GeneratedTranslations } from "./model/translations";

export type TranslateOutcome = { ok: true; result: GeneratedTranslations } | { ok: false; failed: "reply" | "call"; message?: string };

/** One call of the "ai-translate" function for a name and description. */
async function translateText(merchant: Merchant | null, name: string, description: string): Promise<TranslateOutcome> {
  try {
    const targets = translationTargets(merchant);
    const sourceLang = defaultLanguage(merchant);
    const reply = await api.generateTranslations(sourceText(name, description), sourceLang, targets);
    const translations = reply.success && "data" in reply ? reply.data?.translations : undefined;
    if (!translations) return { ok: false, failed: "reply" };
    return { ok: true, result: splitGenerated(translations, targets, sourceLang) };
  } catch (error) {
    return { ok: false, failed: "call", message: error instanceof Error ? error.message : undefined };
  }
}

export type ManyOutcome = { ok: true; results: Map<string, GeneratedTranslations> } | Extract<TranslateOutcome, { ok: false }>;

/** Runs of the "ai-translate" function, with their busy flag: one text, or several names at once. */
export function useAutoTranslate() {
  const [running, setRunning] = useState(false);
  const busy = async <T,>(work: () => Promise<T>): Promise<T> => {
    setRunning(true);
    try {
      return await work();
    } finally {
      setRunning(false);
    }
  };
  const run = async (merchant: Merchant | null, name: string, description: string): Promise<TranslateOutcome | null> => {
    if (running || !name.trim()) return null;
    return busy(() => translateText(merchant, name, description));
  };
  /** Each distinct name translated on its own, so one name's reply never bleeds into another's. */
  const runNames = async (merchant: Merchant | null, names: readonly string[]): Promise<ManyOutcome | null> => {
    const distinct = [...new Set(names.map((n) => n.trim()).filter(Boolean))];
    if (running || distinct.length === 0) return null;
    return busy(async () => {
      const outcomes = await Promise.all(distinct.map((name) => translateText(merchant, name, "")));
      const failed = outcomes.find((o): o is Extract<TranslateOutcome, { ok: false }> => !o.ok);
      if (failed) return failed;
      return { ok: true, results: new Map(distinct.map((name, i) => [name, (outcomes[i] as Extract<TranslateOutcome, { ok: true }>).result])) };
    });
  };
  return { running, run, runNames };
}
