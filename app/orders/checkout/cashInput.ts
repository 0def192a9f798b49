/** Digits and one point with at most two decimals; a leading point gets its zero. */
export function sanitizeAmountInput(text: string): string {
  const kept = text.replace(/[^\d.]/g, "");
  const withZero = kept.startsWith(".") ? `0${kept}` : kept;
  const point = withZero.indexOf(".");
  if (point < 0) return withZero;
  return withZero.slice(0, point + 1) + withZero.slice(point + 1).replace(/\./g, "").slice(0, 2);
}

export const KEYPAD_KEYS = ["Clear", "⌫", "Exact Amount", "7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "00", "."] as const;
export type KeypadKey = (typeof KEYPAD_KEYS)[number];

/** The keypad's typing rule for one text field ("Exact Amount" is the page's, not the field's). */
export function pressKey(text: string, key: Exclude<KeypadKey, "Exact Amount">): string {
  if (key === "Clear") return "";
  if (key === "⌫") return text.slice(0, -1);
  if (key === ".") return text.includes(".") ? text : `${text}.`;
  return text === "0" ? key : text + key;
}

const NOTES = [1, 5, 10, 20, 50, 100];
const STEPS = [5, 10, 20, 50, 100];

/** Up to four likely notes for an amount due (in currency units). */
export function quickCashAmounts(due: number): number[] {
  if (due <= 0) return [1, 5, 10, 20];
  const found = new Set<number>(NOTES.filter((note) => note >= due));
  for (const step of STEPS) found.add(Math.ceil(due / step) * step);
  if (found.size === 0) found.add(Math.ceil(due));
  return [...found].map(Math.round).sort((a, b) => a - b).slice(0, 4);
}
