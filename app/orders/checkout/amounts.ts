import { allocate } from "../../../shared/shares";
import type { OrderItem } from "../../data";
import { computeTaxLines, fromCents, isLineCancelled, roundHalfAway, toAmount, toCents, type StoreTax, type TaxLine } from "../model";

export type SplitMode = "whole" | "equal" | "person" | "items";
export type DiscountType = "percent" | "fixed";

export interface CheckoutOrder {
  subtotal?: number | string | null;
  total_amount?: number | string | null;
  paid_base?: number | string | null;
  order_items?: OrderItem[];
}

export interface AmountInput {
  order: CheckoutOrder;
  taxes: readonly StoreTax[] | null | undefined;
  split: SplitMode;
  guests: number;
  rounds: ReadonlySet<number>;
  /** For a split by items: how many of each line (by id) this share pays. */
  items?: ReadonlyMap<string, number>;
  discountType: DiscountType;
  discount: string;
  tipPercent: number;
}

/** Everything in cents, each figure rounded once, the way the backend stores the payment. */
export interface Amounts {
  base: number;
  taxLines: TaxLine[];
  tax: number;
  discount: number;
  /** The typed discount was more than base and tax together and was lowered to that. */
  discountCapped: boolean;
  total: number;
  tip: number;
  due: number;
  /** The lines this payment covers, for its receipt. */
  lines: OrderItem[];
  /** The lines (and quantities) the backend marks paid with it; null for a share of the whole bill. */
  covers: CoveredLine[] | null;
  /** Which of the guests' equal parts this is. */
  equalPart: { index: number; of: number } | null;
}

export interface CoveredLine {
  id: string;
  quantity: number;
}

const NO_LINES: OrderItem[] = [];
const NOTHING_CANCELLED: ReadonlySet<string> = new Set();

/** The round of a line on this page; the database keeps it as the submission round too. */
export const lineRound = (line: OrderItem): number => {
  const round = Number(line.round_number ?? line.submission_round);
  return Number.isInteger(round) && round >= 1 ? round : 1;
};

const standing = (lines: readonly OrderItem[] | undefined): OrderItem[] => (lines ?? NO_LINES).filter((l) => !isLineCancelled(l, NOTHING_CANCELLED));
const sumOf = (lines: readonly OrderItem[]): number => lines.reduce((sum, line) => sum + toCents(line.line_total), 0);

/** The order's own base: its subtotal, or its total when it has none. */
const orderBase = (order: CheckoutOrder): number => toCents(order.subtotal) || toCents(order.total_amount);

/** What earlier shares have not settled yet. */
export const remainingBase = (order: CheckoutOrder): number => Math.max(0, orderBase(order) - toCents(order.paid_base));

/** An equal part of the whole; the last guest's part takes the odd cents so the parts add up to it. */
export function equalShare(whole: number, remaining: number, guests: number): number {
  const share = Math.floor(whole / Math.max(2, guests));
  return remaining - share < share ? remaining : share;
}

/** What of a line no payment has covered yet: its quantity left and their cost. */
function unpaidPart(line: OrderItem): OrderItem | null {
  const quantity = Math.max(1, Number(line.quantity) || 1);
  const left = quantity - Math.min(quantity, Math.max(0, Number(line.paid_quantity) || 0));
  if (left <= 0) return null;
  if (left === quantity) return line;
  const unit = line.unit_price !== undefined ? toCents(line.unit_price) : Math.round(toCents(line.line_total) / quantity);
  return { ...line, quantity: left, line_total: fromCents(unit * left) };
}

/** What no payment has covered yet of the order's standing lines. */
export const unpaidLines = (order: CheckoutOrder): OrderItem[] => standing(order.order_items).flatMap((line) => unpaidPart(line) ?? []);

/** The unpaid parts of the chosen persons' standing lines (cancelled lines are nobody's to pay). */
const personLines = (order: CheckoutOrder, rounds: ReadonlySet<number>): OrderItem[] =>
  standing(order.order_items).filter((line) => rounds.has(lineRound(line))).flatMap((line) => unpaidPart(line) ?? []);

/** The chosen quantities of the order's unpaid standing lines, each at most what is left of it. */
function itemLines(order: CheckoutOrder, items: ReadonlyMap<string, number> | undefined): OrderItem[] {
  if (!items?.size) return NO_LINES;
  return unpaidLines(order).flatMap((line) => {
    const chosen = Math.min(items.get(line.id) ?? 0, Math.max(1, Number(line.quantity) || 1));
    if (chosen <= 0) return [];
    return [chosen === line.quantity ? line : unpaidPart({ ...line, paid_quantity: Number(line.quantity) - chosen, quantity: Number(line.quantity) })!];
  });
}

const coversOf = (lines: readonly OrderItem[]): CoveredLine[] => lines.map((line) => ({ id: line.id, quantity: Math.max(1, Number(line.quantity) || 1) }));

interface SplitRule {
  base(order: CheckoutOrder, input: AmountInput): number;
  lines(order: CheckoutOrder, input: AmountInput): OrderItem[];
  covers(order: CheckoutOrder, input: AmountInput): CoveredLine[] | null;
}

const SPLITS: Record<SplitMode, SplitRule> = {
  whole: { base: (order) => remainingBase(order), lines: (order) => unpaidLines(order), covers: () => null },
  // An equal part pays for no line in particular; its receipt says which part it is instead.
  equal: { base: (order, input) => equalShare(orderBase(order), remainingBase(order), input.guests), lines: () => NO_LINES, covers: () => null },
  person: {
    base: (order, input) => sumOf(personLines(order, input.rounds)),
    lines: (order, input) => personLines(order, input.rounds),
    covers: (order, input) => coversOf(personLines(order, input.rounds)),
  },
  items: {
    base: (order, input) => sumOf(itemLines(order, input.items)),
    lines: (order, input) => itemLines(order, input.items),
    covers: (order, input) => coversOf(itemLines(order, input.items)),
  },
};

/** Where this share stands in the order: the whole base, what earlier shares covered, its own part. */
interface Stretch {
  whole: number;
  paid: number;
  base: number;
}

// A percentage of the whole order dealt out like its taxes, so equal percentages on every share add
// up to that percentage of the whole.
const DISCOUNTS: Record<DiscountType, (at: Stretch, value: number) => number> = {
  percent: (at, value) => allocate(roundHalfAway((at.whole * value) / 100), at.whole, at.paid, at.base),
  fixed: (_at, value) => roundHalfAway(value * 100),
};

/** The order's tax lines, each dealt out over the shares by the rule the backend applies too. */
function shareTaxLines(taxes: readonly StoreTax[] | null | undefined, at: Stretch): TaxLine[] {
  // The backend taxes nothing on an empty base.
  if (at.base <= 0 || !taxes?.length) return [];
  return computeTaxLines(taxes, fromCents(at.whole)).map((line) => ({ ...line, amount: fromCents(allocate(toCents(line.amount), at.whole, at.paid, at.base)) }));
}

/** The number of an equal part: one more than the parts the earlier shares came to. */
function equalPart(at: Stretch, guests: number): { index: number; of: number } {
  const of = Math.max(2, guests);
  const part = Math.floor(at.whole / of);
  return { index: Math.min(of, part > 0 ? Math.floor(at.paid / part) + 1 : 1), of };
}

export function computeAmounts(input: AmountInput): Amounts {
  const rule = SPLITS[input.split];
  const at: Stretch = { whole: orderBase(input.order), paid: toCents(input.order.paid_base), base: rule.base(input.order, input) };
  const base = at.base;
  const taxLines = shareTaxLines(input.taxes, at);
  const tax = taxLines.reduce((sum, line) => sum + toCents(line.amount), 0);
  const asked = DISCOUNTS[input.discountType](at, toAmount(input.discount));
  const discount = Math.min(Math.max(0, asked), base + tax);
  const total = base + tax - discount;
  const tip = roundHalfAway((total * input.tipPercent) / 100);
  return { base, taxLines, tax, discount, discountCapped: asked > discount, total, tip, due: total + tip, lines: rule.lines(input.order, input), covers: rule.covers(input.order, input),
    equalPart: input.split === "equal" ? equalPart(at, input.guests) : null };
}

/** Change for the cash handed over, never negative. */
export const changeDue = (tendered: string, due: number): number => Math.max(0, toCents(tendered) - due);

/**
 * The persons (rounds) of an order in ascending order, with their lines and what their standing lines
 * still cost; a person is paid once earlier payments covered all of those lines.
 */
export function persons(order: CheckoutOrder): { round: number; lines: OrderItem[]; sum: number; paid: boolean }[] {
  const byRound = new Map<number, OrderItem[]>();
  for (const line of order.order_items ?? NO_LINES) byRound.set(lineRound(line), [...(byRound.get(lineRound(line)) ?? []), line]);
  return [...byRound.entries()].sort(([a], [b]) => a - b).map(([round, lines]) => {
    const left = standing(lines).flatMap((line) => unpaidPart(line) ?? []);
    return { round, lines, sum: sumOf(left), paid: standing(lines).length > 0 && left.length === 0 };
  });
}
