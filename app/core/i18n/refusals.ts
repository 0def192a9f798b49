import { interpolate, translate } from "./i18n";
import { tableLabel } from "./tableLabel";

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

/** An order status a refusal names (PENDING, CANCELLED…) as the order screens label it; another word as it came. */
function statusWord(value: unknown, t: (key: string) => string): string {
  const status = text(value);
  const key = `orders.status_${status.toLowerCase()}`;
  const word = status ? t(key) : key;
  return word === key ? status : word;
}

/** An amount a refusal names ("10.00"), written as the reader's language writes numbers. */
function amountWord(value: unknown, t: (key: string) => string): string {
  const amount = text(value);
  const figure = Number(amount);
  if (!amount || !Number.isFinite(figure)) return amount;
  try {
    return figure.toLocaleString(t("lang.code"), { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  } catch {
    return amount;
  }
}

/**
 * The refusal in the reader's language, from the catalogue's `refusal.<code>` with its parameters; the
 * backend's own text for a code the catalogue does not word. A table is named as the reader's language
 * names tables, an amount as it writes numbers and an order status as the order screens label it.
 */
export function refusalText(refusal: Refusal, t: (key: string) => string = translate): string {
  const key = `refusal.${refusal.code}`;
  const wording = refusal.code ? t(key) : key;
  if (wording === key) return refusal.message;
  const p = refusal.params ?? {};
  const named = p.table === undefined ? wording : tableLabel(wording, text(p.table), "{table}");
  return interpolate(named, {
    n: text(p.n), item: text(p.item), group: text(p.group), line: text(p.line), method: text(p.method),
    amount: amountWord(p.amount, t), due: amountWord(p.due, t),
    status: statusWord(p.status, t), from: statusWord(p.from, t), to: statusWord(p.to, t),
  });
}

/** A procedure's refused answer in the reader's language; null for an answer that is no refusal or has no words. */
export function refusalOfAnswer(answer: unknown, t: (key: string) => string = translate): string | null {
  const refusal = refusalOf(answer);
  return (refusal && refusalText(refusal, t)) || null;
}
