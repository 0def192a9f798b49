/**
 * A text naming a table, from a template such as "Table {number}" or "{number} 号桌": a number that
 * already carries the word beside it in the template ("Table 5", "8号桌") is not given it twice.
 */
export function tableLabel(template: string, tableNumber: string, placeholder = "{number}"): string {
  const number = tableNumber.trim();
  const at = template.indexOf(placeholder);
  if (at < 0) return template;
  const end = at + placeholder.length;
  const lower = number.toLowerCase();
  const before = /(\S+)\s*$/.exec(template.slice(0, at));
  if (before && lower.startsWith(before[1]!.toLowerCase())) return template.slice(0, at - before[0].length) + number + template.slice(end);
  const after = /^\s*(\S+)/.exec(template.slice(end));
  if (after && lower.endsWith(after[1]!.toLowerCase())) return template.slice(0, at) + number + template.slice(end + after[0].length);
  return template.slice(0, at) + number + template.slice(end);
}
