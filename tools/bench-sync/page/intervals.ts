/** Wall time covered by a set of possibly overlapping intervals. */
export class IntervalClock {
  private spans: [number, number][] = [];
  private open = 0;
  private openedAt = 0;

  begin(): () => void {
    if (this.open++ === 0) this.openedAt = performance.now();
    return () => {
      if (--this.open === 0) this.spans.push([this.openedAt, performance.now()]);
    };
  }

  reset(): void {
    this.spans = [];
  }

  total(): number {
    return this.spans.reduce((sum, [a, b]) => sum + (b - a), 0);
  }

  spansList(): [number, number][] {
    return [...this.spans];
  }
}

/** Wall time covered by the union of several interval lists. */
export function unionTime(...lists: [number, number][][]): number {
  const all = lists.flat().sort((x, y) => x[0] - y[0]);
  let total = 0;
  let end = -Infinity;
  for (const [a, b] of all) {
    if (b <= end) continue;
    total += b - Math.max(a, end);
    end = b;
  }
  return total;
}
