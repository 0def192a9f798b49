/**
 * Characters a printer would take as a command or that would reorder or hide text: C0 and C1 controls,
 * DEL, bidirectional embeddings, overrides, isolates and marks, and zero-width characters.
 */
const COMMANDING = /[\u0000-\u0008\u000e-\u001f\u007f-\u0084\u0086-\u009f\u061c\u200b-\u200f\u202a-\u202e\u2060-\u2069\ufeff]/g;

/** Breaks inside a field would start lines the builder did not lay out; they become one space. */
const BREAKS = /[\t\n\v\f\r\u0085\u2028\u2029]+/g;

/** A field's text as it may go on paper: only printable characters, none that drive the printer. */
export function paperText(value: unknown): string {
  if (value === null || value === undefined) return "";
  return String(value).replace(COMMANDING, "").replace(BREAKS, " ");
}
