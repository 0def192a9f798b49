import { describe, expect, it } from "vitest";
import { orderAlert, unprintedRound, type OrderChange } from "./orderAlertPolicy";

const change = (fields: Partial<OrderChange>): OrderChange => ({
  event: "ORDER_NEW", status: "PENDING", newRound: false, placedHere: false, ...fields,
});

describe("the order alert policy", () => {
  it.each<[string, Partial<OrderChange>, ReturnType<typeof orderAlert>]>([
    ["a diner's new order", {}, "order"],
    ["a new order arriving confirmed", { status: "CONFIRMED" }, "order"],
    ["a new order arriving completed", { status: "COMPLETED" }, null],
    ["a diner's new round on a confirmed order (back to pending)", { event: "ORDER_UPDATED", newRound: true }, "round"],
    ["a new round on an order still pending", { event: "ORDER_UPDATED", status: "PENDING", newRound: true }, "round"],
    ["staff's round on a confirmed order from another console", { event: "ORDER_UPDATED", status: "CONFIRMED", newRound: true }, "round"],
    ["staff's own order at this console", { placedHere: true }, null],
    ["staff's own round at this console", { event: "ORDER_UPDATED", newRound: true, placedHere: true }, null],
    ["a status change", { event: "ORDER_UPDATED", status: "CONFIRMED" }, null],
    ["a cancellation", { event: "ORDER_UPDATED", status: "CANCELLED" }, null],
    ["a round on an order cancelled meanwhile", { event: "ORDER_UPDATED", status: "CANCELLED", newRound: true }, null],
  ])("%s", (_case, fields, expected) => {
    expect(orderAlert(change(fields))).toBe(expected);
  });
});

describe("rounds still to reach the kitchen", () => {
  it.each<[string, number, unknown, boolean]>([
    ["a diner's second round after the first printed", 2, 1, true],
    ["a first round never printed", 1, 0, true],
    ["no printed mark at all", 1, undefined, true],
    ["printed rounds merged in from another table", 3, 3, false],
    ["a mark sent as text", 2, "2", false],
  ])("%s", (_case, highest, printed, expected) => {
    expect(unprintedRound(highest, printed)).toBe(expected);
  });
});
