import { describe, expect, it } from "vitest";
import { roundStage } from "./progress";
import type { DinerOrder, DinerOrderLine } from "./types";

const line = (round: number, status: DinerOrderLine["preparation_status"], sent = "2027-01-02T10:00:00.000000Z"): DinerOrderLine => ({
  item_name: "Fries", quantity: 1, line_total: 3, selected_modifiers: [], special_instructions: null,
  preparation_status: status, submission_round: round, submitted_at: sent,
});
const order = (status: DinerOrder["status"], lines: DinerOrderLine[], confirmed_at: string | null = null): DinerOrder => ({
  id: "o", order_number: 1, status, paid: false, subtotal: 3, tax_amount: 0, total_amount: 3, lines, confirmed_at,
});

describe("a round's progress", () => {
  it.each([
    ["just sent", order("PENDING", [line(1, "PENDING")]), "received"],
    ["confirmed by staff", order("CONFIRMED", [line(1, "PENDING")]), "confirmed"],
    ["a line started in the kitchen", order("CONFIRMED", [line(1, "PREPARING"), line(1, "PENDING")]), "preparing"],
    ["part of it bumped", order("CONFIRMED", [line(1, "READY"), line(1, "PENDING")]), "preparing"],
    ["all of it bumped", order("CONFIRMED", [line(1, "READY"), line(1, "SERVED")]), "ready"],
    ["the order completed", order("COMPLETED", [line(1, "PENDING")]), "completed"],
    ["the order cancelled", order("CANCELLED", [line(1, "READY")]), "cancelled"],
    ["every line of it cancelled", order("CONFIRMED", [line(1, "CANCELLED")]), "cancelled"],
  ])("%s", (_, o, stage) => {
    expect(roundStage(o, 1)).toBe(stage);
  });

  it("keeps an earlier round confirmed while a later one reopens the order", () => {
    const reopened = order("PENDING", [line(1, "PENDING", "2027-01-02T10:00:00.000000Z"), line(2, "PENDING", "2027-01-02T10:05:00.000000Z")],
      "2027-01-02T10:01:00.000000Z");
    expect(roundStage(reopened, 1)).toBe("confirmed");
    expect(roundStage(reopened, 2)).toBe("received");
  });
});
