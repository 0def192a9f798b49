import { describe, expect, it } from "vitest";
import { computeTaxLines } from "../../../shared/money";
import { cartTotals } from "./totals";

const lines = [
  { key: "a", item_id: "a", name: "A", unit_price: 12.5, image_url: null, quantity: 2 },
  { key: "b", item_id: "b", name: "B", unit_price: 0.05, image_url: null, quantity: 1 },
];

describe("cart totals", () => {
  // Subtotal 25.05; the backend stores each tax line rounded to cents.
  it.each([
    ["0.5 is the order model's fraction: 50 %", { name: "Half", type: "PERCENTAGE", value: 0.5 }, "Half (50%)", 12.53],
    ["8 is 8 %", { name: "VAT", type: "PERCENTAGE", value: 8 }, "VAT (8%)", 2.0],
    ["0.08 is 8 % too", { name: "VAT", type: "PERCENTAGE", value: 0.08 }, "VAT (8%)", 2.0],
    ["7.5 %", { name: "PST", type: "PERCENTAGE", value: 7.5 }, "PST (7.5%)", 1.88],
    ["fixed", { name: "Bag", type: "FIXED", value: 2 }, "Bag", 2],
  ])("%s", (_case, tax, label, amount) => {
    const totals = cartTotals(lines, [tax]);
    expect(totals.subtotal).toBeCloseTo(25.05, 10);
    expect(totals.taxLines).toEqual([{ label, amount }]);
    expect(totals.taxLines[0]!.amount).toBeCloseTo(computeTaxLines([tax], 25.05)[0]!.amount, 1);
    expect(totals.total).toBeCloseTo(25.05 + amount, 10);
    expect(totals.count).toBe(3);
  });

  it("charges a fixed tax on an empty cart, so its total is above zero", () => {
    expect(cartTotals([], [{ name: "Fee", type: "FIXED", value: 2 }]).total).toBe(2);
    expect(cartTotals([], null).total).toBe(0);
  });
});
