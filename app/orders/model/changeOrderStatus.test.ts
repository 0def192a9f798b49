import { describe, expect, it, vi } from "vitest";
import { changeOrderStatus, type ConfirmRequest, type StatusChangeDeps, type StatusChangeMember } from "./changeOrderStatus";

function fixture(answer: { error?: unknown } = { error: null }) {
  const calls: string[] = [];
  const confirms: ConfirmRequest[] = [];
  const toasts: [string, string][] = [];
  const deps: StatusChangeDeps = {
    merchantId: "m1",
    updateOrderStatus: vi.fn(async (id, status, change) => (calls.push(`status ${id} ${status}${change.owesKitchenPrint ? " owing a print" : ""}`), answer)),
    resetTable: vi.fn(async (id) => (calls.push(`reset ${id}`), { error: "offline" })),
    printKitchenOrder: vi.fn(async (id) => (calls.push(`print ${id}`), { success: true })),
    invalidate: (list) => calls.push(`invalidate ${list}`),
    t: (key) => ({ "orders.marked_as": "Order marked as {status}", "orders.status_confirmed": "CONFIRMED", "orders.status_completed": "COMPLETED" })[key] ?? key,
    toast: (message, type) => toasts.push([message, type]),
    confirm: (request) => confirms.push(request),
    onChanged: () => calls.push("changed"),
  };
  return { deps, calls, confirms, toasts };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("changing an order's status", () => {
  it.each<[StatusChangeMember, string[], [string, string][]]>([
    ["modal", ["status o1 CONFIRMED owing a print", "print o1", "invalidate orders", "invalidate home-stats", "changed"], [["Order marked as CONFIRMED", "success"], ["printer.auto_printed", "success"]]],
    ["embedded", ["status o1 CONFIRMED owing a print", "print o1", "invalidate orders", "changed"], [["Order marked as CONFIRMED", "success"], ["printer.auto_printed", "success"]]],
    ["scan", ["status o1 CONFIRMED", "changed"], [["Order marked as CONFIRMED", "success"]]],
    ["dashboard", ["status o1 CONFIRMED owing a print", "print o1", "invalidate orders", "changed"], []],
  ])("confirm from the %s", async (member, calls, toasts) => {
    const f = fixture();
    await changeOrderStatus({ id: "o1", status: "PENDING" }, "CONFIRMED", member, f.deps);
    await settle();
    expect(f.calls).toEqual(calls);
    expect(f.toasts).toEqual(toasts);
  });

  it("completing asks first, describes a paid order, resets its table and stands when the reset fails", async () => {
    const f = fixture();
    await changeOrderStatus({ id: "o1", status: "CONFIRMED", paid: true, table_id: "t9" }, "COMPLETED", "modal", f.deps);
    expect(f.calls).toEqual([]);
    expect(f.confirms[0]).toMatchObject({ description: "orders.complete_confirm_desc_paid", confirmText: "orders.complete_button", variant: "primary" });
    await f.confirms[0]!.run();
    expect(f.calls).toEqual(["status o1 COMPLETED", "reset t9", "invalidate orders", "invalidate home-stats", "changed"]);
    expect(f.toasts).toEqual([["Order marked as COMPLETED", "success"]]);
  });

  it("the scan page always uses the plain description, and an order without a table resets none", async () => {
    const f = fixture();
    await changeOrderStatus({ id: "o1", status: "CONFIRMED", paid: true }, "COMPLETED", "scan", f.deps);
    expect(f.confirms[0]!.description).toBe("orders.complete_confirm_desc");
    await f.confirms[0]!.run();
    expect(f.calls).toEqual(["status o1 COMPLETED", "changed"]);
  });

  it("the modal refuses a locked order with a warning", async () => {
    const f = fixture();
    await changeOrderStatus({ id: "o1", status: "completed" }, "CONFIRMED", "modal", f.deps);
    expect(f.calls).toEqual([]);
    expect(f.toasts).toEqual([["order_detail.cannot_edit", "warning"]]);
  });

  it.each<[StatusChangeMember, unknown, [string, string][]]>([
    ["modal", "Order not found locally", [["orders.failed_update_status", "error"]]],
    ["modal", { message: "permission denied" }, [["permission denied", "error"]]],
    ["embedded", { message: "permission denied" }, [["orders.failed_update_status", "error"]]],
    ["dashboard", { message: "permission denied" }, []],
  ])("a failure in the %s (%j) reports and changes nothing else", async (member, error, toasts) => {
    const f = fixture({ error });
    await changeOrderStatus({ id: "o1", status: "PENDING" }, "CONFIRMED", member, f.deps);
    expect(f.calls).toEqual(["status o1 CONFIRMED owing a print"]);
    expect(f.toasts).toEqual(toasts);
  });
});
