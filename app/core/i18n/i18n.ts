import { useCallback, useSyncExternalStore } from "react";
import { isLanguageCode, LANGUAGE_CODES, LANGUAGE_NAMES, loadMessages, messagesFor, type LanguageCode } from "./catalogue";

const STORAGE_KEY = "app_language";
const DEFAULT_LANGUAGE: LanguageCode = "en-US";

function readStoredLanguage(): LanguageCode {
  try {
    const stored = localStorage.getItem(STORAGE_KEY);
    return isLanguageCode(stored) ? stored : DEFAULT_LANGUAGE;
  } catch {
    return DEFAULT_LANGUAGE;
  }
}

let current: LanguageCode | undefined;
let requested: LanguageCode | undefined;
const listeners = new Set<() => void>();

export function getLanguage(): LanguageCode {
  if (!current) {
    current = readStoredLanguage();
    markDocumentLanguage(current);
  }
  return current;
}

// Screen readers and the browser's own hyphenation follow the page's declared language.
function markDocumentLanguage(code: LanguageCode): void {
  if (typeof document !== "undefined") document.documentElement.lang = code;
}

/** Loads the starting language's table; the first render waits for it. */
export const loadInitialLanguage = (): Promise<unknown> => loadMessages(getLanguage());

/** Switches language once its table is loaded; the last request wins, unknown codes are ignored. */
export async function setLanguage(code: string): Promise<void> {
  if (!isLanguageCode(code)) return;
  requested = code;
  await loadMessages(code);
  if (requested !== code) return;
  current = code;
  markDocumentLanguage(code);
  try {
    localStorage.setItem(STORAGE_KEY, code);
  } catch {
    // The choice still applies for this session.
  }
  for (const listener of listeners) listener();
}

/** Text of the key in the given language; a missing or empty text shows the key itself. */
export function translate(key: string, lang: LanguageCode = getLanguage()): string {
  return messagesFor(lang)[key] || key;
}

export function getSupportedLanguages(): { code: LanguageCode; name: string }[] {
  return LANGUAGE_CODES.map((code) => ({ code, name: LANGUAGE_NAMES[code] || code }));
}

/** Replaces one "{name}" placeholder per given value. */
export function interpolate(text: string, values: Record<string, string | number>): string {
  // A function replacement: a value's own "$&" or "$1" is text, never a replacement pattern.
  return Object.entries(values).reduce((out, [name, value]) => out.replace(`{${name}}`, () => String(value)), text);
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useI18n() {
  const lang = useSyncExternalStore(subscribe, getLanguage, getLanguage);
  const t = useCallback((key: string) => translate(key, lang), [lang]);
  return { t, lang, setLanguage, getSupportedLanguages };
}
