import { interpolate, translate } from "../core/i18n/i18n";

// Tickets and receipts are printed in English whatever the console's language, as they always were;
// their words live in the catalogue with the rest, in all three languages.
const PAPER_LANGUAGE = "en-US";

/** The paper's wording of `key`; values are paper text already. */
export const paperWord = (key: string, values: Record<string, string | number> = {}): string =>
  interpolate(translate(key, PAPER_LANGUAGE), values);
