import type { Refusal } from "./backend";
import type { TextKey, Texts } from "./i18n";
import "./i18n/later";

/** The page's wording of each refusal code the backend gives. */
const WORDING: Record<string, TextKey> = {
  table_not_found: "not_found",
  session_ended: "session_ended",
  sold_out: "refusal_sold_out",
  no_longer_available: "no_longer_available",
  option_unavailable: "refusal_option_unavailable",
  item_not_found: "refusal_item_not_found",
  options_too_few: "choice_too_few",
  options_too_many: "choice_too_many",
  round_lines_limit: "refusal_round_lines_limit",
  line_quantity_limit: "refusal_line_quantity_limit",
  rounds_per_minute: "refusal_rounds_per_minute",
  session_notes_limit: "refusal_session_notes_limit",
  note_control_characters: "refusal_note_control_characters",
  unreachable: "unreachable",
  over_request_rate_limit: "refusal_too_many_codes",
};

const text = (value: unknown): string => (value === undefined || value === null ? "" : String(value));

/**
 * A refusal in the reader's language, with the dishes and groups it names as the reader's menu names
 * them; the backend's own text for a code this page does not know.
 */
export function refusalText(t: Texts, refusal: Refusal, names: ReadonlyMap<string, string> = new Map()): string {
  const key = refusal.code ? WORDING[refusal.code] : undefined;
  if (!key) return refusal.error;
  const p = refusal.params ?? {};
  const named = (id: unknown, fallback: unknown) => names.get(text(id)) ?? text(fallback);
  const ids = Array.isArray(p.item_ids) ? p.item_ids.map((id) => names.get(text(id))) : [];
  return t(key, {
    n: text(p.n),
    item: named(p.item_id, p.item),
    group: named(p.group_id, p.group),
    names: ids.length > 0 && ids.every((n) => n !== undefined) ? ids.join(", ") : text(p.names),
  });
}
