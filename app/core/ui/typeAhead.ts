export interface TypeAheadOption {
  label: string;
  disabled?: boolean;
}

/** Index of the first enabled option, going once round from `start`, whose label starts with `prefix`. */
function findFrom(options: readonly TypeAheadOption[], start: number, prefix: string): number {
  for (let step = 0; step < options.length; step++) {
    const index = (start + step) % options.length;
    const option = options[index];
    if (option && !option.disabled && option.label.toLowerCase().startsWith(prefix)) return index;
  }
  return -1;
}

/**
 * One type-ahead step: `buffer` already holds the new key. A single letter moves past the current
 * highlight (so repeating a letter cycles); a longer buffer that matches nothing retries with its last letter.
 */
export function typeAheadMatch(
  options: readonly TypeAheadOption[],
  highlighted: number,
  buffer: string,
): { index: number; buffer: string } {
  if (options.length === 0) return { index: -1, buffer };
  const base = highlighted >= 0 ? highlighted : 0;
  const start = highlighted >= 0 && buffer.length === 1 ? base + 1 : base;
  const index = findFrom(options, start, buffer);
  if (index >= 0 || buffer.length <= 1) return { index, buffer };
  const last = buffer.slice(-1);
  const retry = findFrom(options, highlighted + 1, last);
  return retry >= 0 ? { index: retry, buffer: last } : { index: -1, buffer };
}
