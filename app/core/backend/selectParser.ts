export interface EmbedSpec {
  table: string;
  columns: string[];
  embed?: EmbedSpec[];
}

export interface SelectSpec {
  columns: string[];
  embed: EmbedSpec[];
}

function splitTopLevel(text: string): string[] {
  const parts: string[] = [];
  let depth = 0;
  let current = "";
  for (const ch of text) {
    if (ch === "(") depth++;
    if (ch === ")") depth--;
    if (depth < 0) throw new Error(`Unbalanced parentheses in select: ${text}`);
    if (ch === "," && depth === 0) {
      parts.push(current);
      current = "";
    } else {
      current += ch;
    }
  }
  if (depth !== 0) throw new Error(`Unbalanced parentheses in select: ${text}`);
  parts.push(current);
  return parts.map((p) => p.trim()).filter(Boolean);
}

/** Parses the column list form "*, order_items(*), tables(table_number)" into columns and nested embeds. */
export function parseSelect(text: string): SelectSpec {
  const columns: string[] = [];
  const embed: EmbedSpec[] = [];
  for (const part of splitTopLevel(text.replace(/\s+/g, " "))) {
    const open = part.indexOf("(");
    if (open < 0) {
      columns.push(part);
      continue;
    }
    if (!part.endsWith(")")) throw new Error(`Malformed embed in select: ${part}`);
    const table = part.slice(0, open).trim();
    const inner = parseSelect(part.slice(open + 1, -1));
    embed.push({ table, columns: inner.columns, ...(inner.embed.length ? { embed: inner.embed } : {}) });
  }
  if (columns.length === 0) columns.push("*");
  return { columns, embed };
}
