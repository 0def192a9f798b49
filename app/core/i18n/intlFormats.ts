// WebKit's JavaScript engine builds an ICU formatter for every Intl.DateTimeFormat made, and for every
// toLocale…String or localeCompare call given a language or options, and frees it only when its
// collector gets to the small wrapper, not knowing the ICU memory behind it. A console drawing its
// lists several times a second during a rush piled up hundreds of MiB that way; so each distinct
// format is built once and reused. Few distinct ones are asked for (languages × zones × styles); the
// least recently used go beyond a bound all the same.
const MAX_KEPT = 64;

function keptFormats<T>(make: (lang: string | undefined, options: object) => T) {
  const kept = new Map<string, T>();
  return (lang: string | undefined, options: object = {}): T => {
    const key = `${lang ?? ""}\u0000${JSON.stringify(options)}`;
    const found = kept.get(key);
    if (found !== undefined) {
      kept.delete(key);
      kept.set(key, found);
      return found;
    }
    const made = make(lang, options);
    kept.set(key, made);
    if (kept.size > MAX_KEPT) kept.delete(kept.keys().next().value!);
    return made;
  };
}

/** The date format of a language and options; throws as the constructor does on an unknown zone. */
export const dateFormat: (lang: string | undefined, options?: Intl.DateTimeFormatOptions) => Intl.DateTimeFormat =
  keptFormats((lang, options) => new Intl.DateTimeFormat(lang, options));

/** The collator of a language (undefined: the platform's) and options. */
export const collator: (lang: string | undefined, options?: Intl.CollatorOptions) => Intl.Collator =
  keptFormats((lang, options) => new Intl.Collator(lang, options));
