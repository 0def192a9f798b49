// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { loadInitialLanguage } from "../../core/i18n/i18n";
import { toastStore } from "../../core";
import type { Order } from "../../data";

const api = vi.hoisted(() => ({
  updateOrderStatus: vi.fn(),
  cancelOrder: vi.fn(),
  cancelOrderItem: vi.fn(),
  resetTable: vi.fn(),
  updateOrderItemQuantities: vi.fn(),
  acknowledgeAlert: vi.fn(),
}));
const printKitchenOrder = vi.hoisted(() => vi.fn());
const reprintKitchenTickets = vi.hoisted(() => vi.fn(async () => ({ failures: [], printed: 1 })));
const printKitchenChange = vi.hoisted(() => vi.fn(async (): Promise<{ failures: string[]; printed: number }> => ({ failures: [], printed: 1 })));

vi.mock("../../data", () => ({
  api,
  invalidate: vi.fn(),
  useMerchant: () => ({ merchant: { id: "m1", taxes: [] }, isLoading: false }),
}));
vi.mock("../../printing", () => ({ printKitchenOrder, printKitchenChange, reprintKitchenTickets, reprintReceipt: vi.fn() }));

const { OrderDetailModal } = await import("./OrderDetailModal");
const { OrderDetailEmbeddedPage } = await import("./OrderDetailEmbeddedPage");

const order = (fields: Partial<Order>): Order => ({
  id: "o1",
  merchant_id: "m1",
  status: "PENDING",
  order_number: "VRL-1001",
  table_number: "7",
  table_id: "t7",
  subtotal: 30,
  tax_amount: 0,
  total_amount: 30,
  order_items: [
    { id: "a", order_id: "o1", item_name: "Cappuccino", quantity: 1, unit_price: 25, line_total: 25, submission_round: 1 },
    { id: "b", order_id: "o1", item_name: "Muffin", quantity: 1, unit_price: 5, line_total: 5, submission_round: 2 },
  ],
  ...fields,
});

const inRouter = (node: React.ReactNode) => render(<MemoryRouter>{node}</MemoryRouter>);
const dialogs = () => screen.getAllByRole("dialog");
const lastToast = () => toastStore.get()?.message;

beforeAll(() => loadInitialLanguage());
beforeEach(() => {
  vi.clearAllMocks();
  api.updateOrderStatus.mockResolvedValue({ data: {}, error: null });
  api.resetTable.mockResolvedValue({ data: {}, error: null });
  printKitchenOrder.mockResolvedValue({ success: true, printedRounds: [] });
});
afterEach(cleanup);

describe("order detail modal", () => {
  it("offers only printing on a completed order", () => {
    inRouter(<OrderDetailModal order={order({ status: "COMPLETED", paid: true })} onClose={() => {}} />);
    const modal = dialogs()[0]!;
    expect(within(modal).queryByRole("button", { name: "Void Order" })).toBeNull();
    expect(within(modal).queryAllByRole("button", { name: "Cancel" })).toHaveLength(0);
    expect(within(modal).queryByRole("button", { name: /Complete Order/ })).toBeNull();
    expect(within(modal).getByRole("button", { name: "Print" })).toBeTruthy();
    expect(within(modal).getByText("Save Changes").closest("button")?.hasAttribute("disabled")).toBe(true);
    expect([...modal.querySelectorAll("[data-stepper] button")].every((b) => b.hasAttribute("disabled"))).toBe(true);
    expect(modal.textContent).toContain("☕");
  });

  it("completes a paid order after saying it is paid, and resets its table", async () => {
    const onClose = vi.fn();
    inRouter(<OrderDetailModal order={order({ status: "CONFIRMED", paid: true })} onClose={onClose} />);
    fireEvent.click(within(dialogs()[0]!).getByRole("button", { name: /Complete Order/ }));
    const confirm = dialogs().at(-1)!;
    expect(confirm.textContent).toContain("Order is paid. This will reset the associated table.");
    await act(async () => fireEvent.click(within(confirm).getByRole("button", { name: "Complete" })));
    expect(api.updateOrderStatus).toHaveBeenCalledWith("o1", "COMPLETED", { owesKitchenPrint: false });
    expect(api.resetTable).toHaveBeenCalledWith("t7");
    expect(lastToast()).toBe("Order marked as COMPLETED");
    expect(onClose).toHaveBeenCalled();
  });

  it("shows the backend's message when voiding fails and keeps the modal open", async () => {
    api.updateOrderStatus.mockResolvedValue({ data: null, error: { message: "permission denied" } });
    const onClose = vi.fn();
    inRouter(<OrderDetailModal order={order({})} onClose={onClose} />);
    fireEvent.click(within(dialogs()[0]!).getByRole("button", { name: "Void Order" }));
    await act(async () => fireEvent.click(within(dialogs().at(-1)!).getByRole("button", { name: "Void Order" })));
    expect(lastToast()).toBe("permission denied");
    expect(onClose).not.toHaveBeenCalled();
  });
});

describe("embedded order page", () => {
  const page = (fields: Partial<Order> = {}) =>
    inRouter(<OrderDetailEmbeddedPage order={order(fields)} currencySymbol="€" onClose={() => {}} />);
  const cancelMuffin = async () => {
    const muffin = document.querySelector('[data-line="b"]') as HTMLElement;
    fireEvent.click(within(muffin).getByRole("button", { name: "Cancel" }));
    await act(async () => fireEvent.click(within(dialogs().at(-1)!).getByRole("button", { name: "Cancel" })));
    return muffin;
  };

  it("lists the newest round first", () => {
    page();
    expect([...document.querySelectorAll("[data-round]")].map((s) => s.getAttribute("data-round"))).toEqual(["2", "1"]);
  });

  it("shows each round's note with its round in both views", () => {
    const noted = { round_notes: { "2": "no onions" }, kitchen_notes: "no onions" };
    page(noted);
    expect(document.querySelector('[data-round="2"] [data-round-note="2"]')?.textContent).toBe("no onions");
    expect(document.querySelector('[data-round="1"] [data-round-note]')).toBeNull();
    cleanup();
    inRouter(<OrderDetailModal order={order(noted)} onClose={() => {}} />);
    expect(document.querySelector('[data-round-note="2"]')?.textContent).toBe("Round 2: no onions");
  });

  it("acknowledges the order's alert when shown, and reprints one round or the whole order", async () => {
    page();
    expect(api.acknowledgeAlert).toHaveBeenCalledWith("o1");
    fireEvent.click(document.querySelector('[data-reprint-round="1"]')!);
    fireEvent.click(document.querySelector("[data-reprint-order]")!);
    await waitFor(() => expect(reprintKitchenTickets).toHaveBeenCalledTimes(2));
    expect(reprintKitchenTickets.mock.calls.map((call) => (call as unknown[]).slice(1))).toEqual([["m1", 1], ["m1", null]]);
    expect(lastToast()).toBe("Reprint sent");
  });

  it("greys a cancelled line at once and shows the gap to the stored total as tax", async () => {
    api.cancelOrderItem.mockResolvedValue({ data: {}, error: null });
    page();
    const muffin = await cancelMuffin();
    expect(api.cancelOrderItem).toHaveBeenCalledWith("b");
    expect(muffin.hasAttribute("data-cancelled")).toBe(true);
    expect(document.querySelector("[data-subtotal]")?.textContent).toBe("€25.00");
    expect(document.querySelector("[data-tax-line]")?.textContent).toBe("Tax€5.00");
  });

  it("leaves the line active when cancelling fails, with the fixed text", async () => {
    api.cancelOrderItem.mockResolvedValue({ data: null, error: { message: "Failed to fetch" } });
    page();
    const muffin = await cancelMuffin();
    expect(muffin.hasAttribute("data-cancelled")).toBe(false);
    expect(lastToast()).toBe("Failed to cancel item");
  });

  it.each([
    ["stores the changed quantities only", { data: {}, error: null }, "Changes saved successfully"],
    ["reports a refused save with the fixed text", { data: null, error: "Order not found locally" }, "Failed to save changes"],
  ])("%s", async (_case, answer, toast) => {
    api.updateOrderItemQuantities.mockResolvedValue(answer);
    page();
    const line = (id: string) => document.querySelector(`[data-line="${id}"]`) as HTMLElement;
    expect(within(line("a")).getByRole("button", { name: "Decrease" }).hasAttribute("disabled")).toBe(true);
    fireEvent.click(within(line("b")).getByRole("button", { name: "Increase" }));
    fireEvent.click(within(line("b")).getByRole("button", { name: "Increase" }));
    fireEvent.click(within(line("b")).getByRole("button", { name: "Decrease" }));
    expect(line("b").querySelector("[data-quantity]")?.textContent).toBe("2");
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Save Changes" })));
    expect(api.updateOrderItemQuantities).toHaveBeenCalledWith("o1", { b: 2 });
    expect(lastToast()).toBe(toast);
  });

  it("sends the kitchen a change ticket for a quantity raised on a printed round, and none for a round it has not had", async () => {
    api.updateOrderItemQuantities.mockResolvedValue({ data: {}, error: null });
    page({ status: "CONFIRMED", last_printed_round: 1 });
    const line = (id: string) => document.querySelector(`[data-line="${id}"]`) as HTMLElement;
    fireEvent.click(within(line("a")).getByRole("button", { name: "Increase" }));
    fireEvent.click(within(line("b")).getByRole("button", { name: "Increase" }));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Save Changes" })));
    expect(printKitchenChange).toHaveBeenCalledTimes(1);
    expect(printKitchenChange).toHaveBeenCalledWith(expect.objectContaining({ id: "o1" }), [{ line: expect.objectContaining({ id: "a" }), delta: 1 }], "m1");

    printKitchenChange.mockResolvedValueOnce({ failures: ["Kitchen: Connection refused"], printed: 0 });
    fireEvent.click(within(line("a")).getByRole("button", { name: "Increase" }));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Save Changes" })));
    expect(lastToast()).toBe("The kitchen was not sent the change: Kitchen: Connection refused");
  });

  it("offers no stepper and no saving on a locked order", () => {
    page({ status: "CANCELLED" });
    expect(document.querySelector("[data-stepper]")).toBeNull();
    expect(screen.queryByRole("button", { name: "Save Changes" })).toBeNull();
  });

  it("confirms a pending order and starts the kitchen print", async () => {
    page();
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Confirm" })));
    expect(api.updateOrderStatus).toHaveBeenCalledWith("o1", "CONFIRMED", { owesKitchenPrint: true });
    expect(printKitchenOrder).toHaveBeenCalledWith("o1", { merchantId: "m1", isAuto: true });
  });
});
