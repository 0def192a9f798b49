import { interpolate, translate } from "./i18n";

/**
 * A refusal as a procedure answers it, or an error the client made: the backend's English text and,
 * when it gave them, a stable code and the code's parameters.
 */
export interface Refusal {
  message: string;
  code?: string;
  params?: Record<string, unknown>;
}

/**
 * The refusal in a procedure's answer (`{success: false, message, code, params}`); null for any other
 * answer. A refusal without a text has an empty message, for the caller's own wording.
 */
export function refusalOf(answer: unknown): Refusal | null {
  if (!answer || typeof answer !== "object") return null;
  const { success, message, error, code, params } = answer as Record<string, unknown>;
  if (success !== false) return null;
  const text = typeof message === "string" && message ? message : typeof error === "string" ? error : "";
  return {
    message: text,
    ...(typeof code === "string" ? { code } : {}),
    ...(params && typeof params === "object" ? { params: params as Record<string, unknown> } : {}),
  };
}

const text = (value: unknown): string => (value === undefined || value === null ? "" : String(value));

/**
 * The refusal in the reader's language, from the catalogue's `refusal.<code>` with its parameters; the
 * backend's own text for a code the catalogue does not word.
 */
export function refusalText(refusal: Refusal, t: (key: string) => string = translate): string {
  const key = `refusal.${refusal.code}`;
  const wording = refusal.code ? t(key) : key;
  if (wording === key) return refusal.message;
  const p = refusal.params ?? {};
  return interpolate(wording, { n: text(p.n), item: text(p.item), group: text(p.group) });
}
