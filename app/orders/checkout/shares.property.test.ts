import { readFileSync, writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import type { OrderItem } from "../../data";
import { toCents, type StoreTax } from "../model";
import { computeAmounts, persons, type AmountInput, type DiscountType, type SplitMode } from "./amounts";

// One table of generated orders and their shares, read by this test and by the database test that
// pays the same shares through the payment procedure. VOREL_WRITE_SHARE_CASES=1 rewrites it.
const TABLE = fileURLToPath(new URL("../../../backend/tests/data/share_cases.json", import.meta.url));
const CASES = 400;

interface CaseLine { price: number; quantity: number; round: number; cancelled: boolean }
interface Share {
  mode: SplitMode; guests?: number; rounds?: number[]; base: number; tax: number; discount: number; amount: number; tip: number;
  covers: { line: number; quantity: number }[] | null;
}
interface ShareCase {
  taxes: StoreTax[];
  lines: CaseLine[];
  discount: { type: DiscountType; value: string };
  tipPercent: number;
  /** One payment of the whole order: base, tax, discount and what it settles. */
  whole: { base: number; tax: number; discount: number; amount: number };
  shares: Share[];
}

/** A small seeded generator (mulberry32), so the table is the same on every machine. */
function random(seed: number) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (lo: number, hi: number) => lo + Math.floor(next() * (hi - lo + 1));
  return { next, int, pick: <T,>(values: readonly T[]): T => values[int(0, values.length - 1)]! };
}

const TAX_KINDS: ((r: ReturnType<typeof random>) => StoreTax)[] = [
  (r) => ({ name: "VAT", type: "PERCENTAGE", value: r.pick([5, 7, 8.875, 10, 13, 20, 0.5]) }),
  (r) => ({ name: "GST", type: "PERCENTAGE", value: r.pick([0.05, 0.08, 0.0825, 0.13, 0.2]) }),
  (r) => ({ name: "Fee", type: "FIXED", value: r.pick([2, 0.35, 0.99, 1.5, 0.01, 5]) }),
];

function orderOf(lines: CaseLine[], paidBase: number) {
  const items: OrderItem[] = lines.map((l, i) => ({
    id: `l${i}`, order_id: "o", quantity: l.quantity, unit_price: l.price, line_total: Math.round(l.price * l.quantity * 100) / 100,
    round_number: l.round, submission_round: l.round, preparation_status: l.cancelled ? "CANCELLED" : "PENDING",
  }));
  const subtotal = items.filter((i) => i.preparation_status !== "CANCELLED").reduce((sum, i) => sum + toCents(i.line_total), 0) / 100;
  return { subtotal, total_amount: subtotal, paid_base: paidBase / 100, order_items: items };
}

function generate(seed: number): ShareCase | null {
  const r = random(seed);
  const rounds = r.int(1, 4);
  const lines = Array.from({ length: r.int(1, 7) }, () => ({ price: r.int(50, 4000) / 100, quantity: r.int(1, 4), round: r.int(1, rounds), cancelled: r.next() < 0.15 }));
  const taxes = Array.from({ length: r.int(0, 3) }, () => r.pick(TAX_KINDS)(r));
  const discount = r.next() < 0.5 ? { type: "percent" as const, value: String(r.pick([0, 5, 10, 12.5, 33, 100])) } : { type: "fixed" as const, value: "" };
  const tipPercent = r.pick([0, 10, 15, 20]);
  const input = (paid: number, over: Partial<AmountInput>): AmountInput => ({
    order: orderOf(lines, paid), taxes, split: "whole", guests: 2, rounds: new Set(), discountType: discount.type, discount: discount.value, tipPercent, ...over,
  });
  const whole = computeAmounts(input(0, {}));
  if (whole.base <= 0) return null;
  const shares: Share[] = [];
  const record = (paid: number, over: Partial<AmountInput>, extra: Partial<Share>) => {
    const a = computeAmounts(input(paid, over));
    const covers = a.covers?.map((c) => ({ line: Number(c.id.slice(1)), quantity: c.quantity })) ?? null;
    shares.push({ mode: over.split ?? "whole", ...extra, base: a.base, tax: a.tax, discount: a.discount, amount: a.total, tip: a.tip, covers });
    return paid + a.base;
  };
  let paid = 0;
  const kind = r.next();
  if (kind < 0.5) {
    const guests = r.int(2, 7);
    while (paid < whole.base) paid = record(paid, { split: "equal", guests }, { guests });
  } else if (kind < 0.7) {
    // Guests pay dishes, or part of a line, until nothing is left; the rest of a line stays on the order.
    const left = new Map(lines.map((l, i) => [i, l.cancelled ? 0 : l.quantity]));
    let order = orderOf(lines, 0);
    while ([...left.values()].some((q) => q > 0)) {
      const open = [...left.entries()].filter(([, q]) => q > 0);
      const [index, quantity] = r.pick(open);
      const take = r.int(1, quantity);
      const a = computeAmounts({ ...input(paid, { split: "items", items: new Map([[`l${index}`, take]]) }), order });
      shares.push({ mode: "items", base: a.base, tax: a.tax, discount: a.discount, amount: a.total, tip: a.tip,
        covers: a.covers!.map((c) => ({ line: Number(c.id.slice(1)), quantity: c.quantity })) });
      paid += a.base;
      left.set(index, quantity - take);
      order = { ...order, paid_base: paid / 100, order_items: order.order_items.map((l) => (l.id === `l${index}` ? { ...l, paid_quantity: (Number(l.paid_quantity) || 0) + take } : l)) };
    }
  } else {
    const people = persons(orderOf(lines, 0)).filter((p) => p.sum > 0).map((p) => p.round).sort(() => r.next() - 0.5);
    const settleRest = r.next() < 0.4 && people.length > 1 ? people.pop() : undefined;
    for (const round of people) paid = record(paid, { split: "person", rounds: new Set([round]) }, { rounds: [round] });
    if (settleRest !== undefined || paid < whole.base) record(paid, { split: "whole" }, {});
  }
  return {
    taxes, lines, discount, tipPercent, shares,
    whole: { base: whole.base, tax: whole.tax, discount: whole.discount, amount: whole.total },
  };
}

const generated = (): ShareCase[] => Array.from({ length: CASES }, (_, i) => generate(i + 1)).filter((c): c is ShareCase => c !== null);
const sum = (shares: Share[], key: keyof Pick<Share, "base" | "tax" | "discount" | "amount">) => shares.reduce((total, s) => total + s[key], 0);

describe("shares of an order", () => {
  const cases = generated();

  it("add up to one payment of the whole, to the cent, for every tax kind and split", () => {
    for (const c of cases) {
      expect(sum(c.shares, "base"), JSON.stringify(c)).toBe(c.whole.base);
      expect(sum(c.shares, "tax"), JSON.stringify(c)).toBe(c.whole.tax);
      // A percentage discount is dealt out like the taxes; no discount is the zero case of the same.
      if (c.discount.type === "percent" && Number(c.discount.value) <= 100) {
        expect(sum(c.shares, "discount"), JSON.stringify(c)).toBe(c.whole.discount);
        expect(sum(c.shares, "amount"), JSON.stringify(c)).toBe(c.whole.amount);
      }
      for (const s of c.shares) expect(s.base > 0 && s.tax >= 0 && s.amount >= 0, JSON.stringify(s)).toBe(true);
    }
  });

  it("covers the kinds it is meant to", () => {
    const kinds = new Set(cases.flatMap((c) => c.taxes.map((t) => `${t.type}:${Number(t.value) < 1}`)));
    expect([...kinds].sort()).toEqual(["FIXED:false", "FIXED:true", "PERCENTAGE:false", "PERCENTAGE:true"]);
    expect(new Set(cases.flatMap((c) => c.shares.map((s) => s.guests ?? 0)))).toEqual(new Set([0, 2, 3, 4, 5, 6, 7]));
    expect(cases.some((c) => c.lines.some((l) => l.cancelled))).toBe(true);
    expect(cases.some((c) => c.shares.some((s) => s.mode === "items" && s.covers!.some((cover) => cover.quantity < c.lines[cover.line]!.quantity)))).toBe(true);
  });

  it("is the table the database test pays through the payment procedure", () => {
    const text = `${JSON.stringify(cases, null, 0).replace(/\},\{"taxes"/g, '},\n{"taxes"')}\n`;
    if (process.env.VOREL_WRITE_SHARE_CASES === "1") writeFileSync(TABLE, text);
    expect(readFileSync(TABLE, "utf8")).toBe(text);
  });
});
