import { describe, expect, it } from "vitest";
import { orderDetailAction, orderPrimaryAction } from "./status";

describe("order card action", () => {
  it.each([
    ["PENDING", false, { key: "orders.action_confirm" }, "confirm", false],
    ["pending", false, { key: "orders.action_confirm" }, "confirm", false],
    [" Pending ", true, { key: "orders.action_confirm" }, "confirm", false],
    ["CONFIRMED", false, { key: "orders.action_complete_pay" }, "go_to_checkout", false],
    ["confirmed", true, { key: "orders.action_complete_pay" }, "go_to_checkout", false],
    ["COMPLETED", false, { key: "orders.action_pay" }, "go_to_checkout", false],
    ["COMPLETED", true, { key: "orders.status_completed" }, "none", true],
    ["CANCELLED", false, { key: "orders.status_cancelled" }, "none", true],
    ["cancelled", true, { key: "orders.status_cancelled" }, "none", true],
    ["ON_HOLD", false, { text: "ON_HOLD" }, "none", false],
    ["", false, { text: "—" }, "none", false],
  ])("%j paid=%s", (status, paid, label, action, disabled) => {
    expect(orderPrimaryAction({ status, paid })).toEqual({ label, action, disabled });
  });
});

describe("detail modal forward action", () => {
  it.each([
    ["PENDING", true, "complete_order"],
    ["PENDING", false, "go_to_checkout"],
    ["confirmed", true, "complete_order"],
    ["CONFIRMED", false, "go_to_checkout"],
    ["COMPLETED", false, null],
    ["completed", true, null],
    ["CANCELLED", true, null],
  ])("%s paid=%s", (status, paid, action) => {
    expect(orderDetailAction({ status, paid })?.action ?? null).toBe(action);
  });

  it("a paid PENDING order completes in the modal but is confirmed on a card", () => {
    const order = { status: "PENDING", paid: true };
    expect(orderDetailAction(order)?.label).toEqual({ key: "orders.action_complete_order" });
    expect(orderPrimaryAction(order).action).toBe("confirm");
  });
});
