import { describe, expect, it } from "vitest";
import type { OrderItem } from "../../data";
import { computeAmounts, equalShare, persons, type AmountInput } from "./amounts";
import { formatMoneyCompact, pressKey, quickCashAmounts, sanitizeAmountInput } from "./cashInput";

const line = (id: string, round: number, total: number, cancelled = false): OrderItem =>
  ({ id, order_id: "o1", line_total: total, quantity: 1, round_number: round, submission_round: round, preparation_status: cancelled ? "CANCELLED" : "PENDING" });

const input = (over: Partial<AmountInput> & { subtotal?: number; paid_base?: number; lines?: OrderItem[] } = {}): AmountInput => ({
  order: { subtotal: over.subtotal ?? 20, total_amount: over.subtotal ?? 20, paid_base: over.paid_base ?? 0, order_items: over.lines ?? [] },
  taxes: [],
  split: "whole",
  guests: 2,
  rounds: new Set(),
  discountType: "percent",
  discount: "",
  tipPercent: 0,
  ...over,
});

const TEN_PERCENT = [{ name: "VAT", type: "PERCENTAGE", value: 10 }];

describe("checkout amounts, in cents", () => {
  it.each<[string, AmountInput, Partial<ReturnType<typeof computeAmounts>>]>([
    ["20 with 10 % tax, 10 % discount and 15 % tip", input({ taxes: TEN_PERCENT, discount: "10", tipPercent: 15 }),
      { base: 2000, tax: 200, discount: 200, total: 2000, tip: 300, due: 2300, discountCapped: false }],
    ["an equal third of 30 carries a third of a fixed tax of 2", input({ subtotal: 30, split: "equal", guests: 3, taxes: [{ name: "Fee", type: "FIXED", value: 2 }] }),
      { base: 1000, tax: 66, total: 1066, due: 1066 }],
    ["the last third of 30 takes the fixed tax the others left", input({ subtotal: 30, paid_base: 20, split: "equal", guests: 3, taxes: [{ name: "Fee", type: "FIXED", value: 2 }] }),
      { base: 1000, tax: 67, total: 1067 }],
    ["the last third of 10 with 10 % takes the odd cents of base and tax", input({ subtotal: 10, paid_base: 6.66, split: "equal", guests: 3, taxes: TEN_PERCENT }),
      { base: 334, tax: 34, total: 368 }],
    ["each tax line rounded on its own (0.288 and 0.0576)", input({ subtotal: 2.88, taxes: [...TEN_PERCENT, { name: "City", type: "PERCENTAGE", value: 0.02 }] }),
      { base: 288, tax: 29 + 6, total: 323 }],
    ["a percent discount rounded once (10 % of 0.05)", input({ subtotal: 0.05, discount: "10" }), { discount: 1, total: 4 }],
    ["a tip rounded once (15 % of 10.10)", input({ subtotal: 10.1, tipPercent: 15 }), { tip: 152, due: 1162 }],
    // Mends
    ["a fixed discount above the total is capped at it", input({ discountType: "fixed", discount: "25" }),
      { discount: 2000, total: 0, due: 0, discountCapped: true }],
    ["a percent discount above 100 is capped too", input({ taxes: TEN_PERCENT, discount: "150" }),
      { discount: 2200, total: 0, discountCapped: true }],
    ["a cancelled line is left out of its person", input({ split: "person", rounds: new Set([1]), lines: [line("a", 1, 12), line("b", 1, 3, true), line("c", 2, 5)] }),
      { base: 1200, total: 1200 }],
    ["two persons together", input({ split: "person", rounds: new Set([1, 2]), lines: [line("a", 1, 12), line("c", 2, 5)] }), { base: 1700 }],
    ["whole pays only what earlier shares left", input({ subtotal: 30, paid_base: 10 }), { base: 2000 }],
    ["items: part of a line, never more than is left of it", input({ split: "items", items: new Map([["a", 5], ["b", 1]]),
      lines: [{ ...line("a", 1, 12), quantity: 3, unit_price: 4, paid_quantity: 1 }, { ...line("b", 2, 3), paid_quantity: 1 }] }),
      { base: 800, covers: [{ id: "a", quantity: 2 }] }],
    ["a person pays only what earlier payments left of their lines", input({ split: "person", rounds: new Set([1]),
      lines: [{ ...line("a", 1, 12), quantity: 3, unit_price: 4, paid_quantity: 1 }, { ...line("b", 1, 3), paid_quantity: 1 }] }),
      { base: 800, covers: [{ id: "a", quantity: 2 }] }],
  ])("%s", (_case, given, expected) => {
    expect(computeAmounts(given)).toMatchObject(expected);
  });

  it("equal shares add up to the whole: the last one takes the odd cents", () => {
    const shares: number[] = [];
    for (let remaining = 1000; remaining > 0; remaining -= shares.at(-1)!) shares.push(equalShare(1000, remaining, 3));
    expect(shares).toEqual([333, 333, 334]);
    expect(computeAmounts(input({ subtotal: 10, paid_base: 6.66, split: "equal", guests: 3 })).base).toBe(334);
  });

  it("persons are the rounds in ascending order, summing their standing lines", () => {
    const order = { subtotal: 20, total_amount: 20, order_items: [line("c", 2, 5), line("a", 1, 12), line("b", 1, 3, true)] };
    expect(persons(order).map((p) => [p.round, p.lines.length, p.sum])).toEqual([[1, 2, 1200], [2, 1, 500]]);
  });
});

describe("cash input", () => {
  it.each([
    [12.3, [15, 20, 50, 100]],
    [20, [20, 50, 100]],
    [-5, [1, 5, 10, 20]],
    [0, [1, 5, 10, 20]],
    [137.5, [140, 150, 200]],
  ])("quick cash for %d", (due, amounts) => {
    expect(quickCashAmounts(due)).toEqual(amounts);
  });

  it.each([
    ["1.234.5", "1.23"],
    [".5", "0.5"],
    ["12a.3b", "12.3"],
    ["", ""],
  ])("sanitises %o to %o", (typed, kept) => {
    expect(sanitizeAmountInput(typed)).toBe(kept);
  });

  it.each<[string, Parameters<typeof pressKey>[1], string]>([
    ["0", "5", "5"],
    ["0", ".", "0."],
    ["0", "00", "00"],
    ["12", "00", "1200"],
    ["1.5", ".", "1.5"],
    ["12", "⌫", "1"],
    ["12", "Clear", ""],
  ])("key on %o: %s gives %o", (text, key, result) => {
    expect(pressKey(text, key)).toBe(result);
  });

  it.each([
    [12, "12"],
    [12.5, "12.50"],
    [Number.NaN, "0"],
  ])("compact money %d", (value, text) => {
    expect(formatMoneyCompact(value)).toBe(text);
  });
});
