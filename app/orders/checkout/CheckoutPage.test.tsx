// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { loadInitialLanguage } from "../../core/i18n/i18n";
import type { Order } from "../../data";

const api = vi.hoisted(() => ({
  getCheckoutOrder: vi.fn(),
  getSquareDeviceId: vi.fn(async () => ({ data: null, error: null })),
  processOrderPayment: vi.fn(),
  getPrinters: vi.fn(async () => [{ id: "p1", name: "Front", location: "FRONT", is_auto_print: true, is_active: true }]),
  resetTable: vi.fn(async () => ({ data: {}, error: null })),
  pushOrderToSquare: vi.fn(),
  markOwedDrawerOpened: vi.fn(async () => {}),
  markOwedReceiptsPrinted: vi.fn(async () => {}),
  resetPaidTable: vi.fn(async () => ({ done: true })),
  cancelTerminalCheckout: vi.fn(async () => ({ data: { success: true }, error: null })),
  getOverpayments: vi.fn(async (): Promise<{ data: unknown[]; error: string | null }> => ({ data: [], error: null })),
  getLocalOrder: vi.fn(async () => undefined),
  getOrderPayments: vi.fn(async (): Promise<{ data: unknown[]; error: string | null }> => ({ data: [], error: null })),
}));
const printing = vi.hoisted(() => ({
  openCashDrawers: vi.fn(async () => []),
  printReceiptOrQueue: vi.fn(async () => ({ success: true })),
  selectReceiptPrinters: (printers: unknown[]) => printers,
  reprintReceipt: vi.fn(async () => ({ failures: [], printed: 1 })),
}));

// The local copy of the order as live updates leave it; a test sets it to play an update.
const live = vi.hoisted(() => ({ set: (_order: unknown) => {} }));

vi.mock("../../data", async () => {
  const { useState } = await import("react");
  return {
  api,
  invalidate: vi.fn(),
  useLocalLiveQuery: () => {
    const [data, set] = useState<unknown>(undefined);
    live.set = set;
    return { data };
  },
  useMerchant: () => ({ merchant: { id: "m1", business_name: "Vorel Diner", taxes: [{ name: "Fee", type: "FIXED", value: 2 }] }, isLoading: false }),
  };
});
vi.mock("../../printing", () => printing);

const { default: CheckoutPage } = await import("./CheckoutPage");

const order = (fields: Partial<Order> = {}): Order => ({
  id: "o1", merchant_id: "m1", status: "CONFIRMED", order_number: "VRL-1001", table_number: "7", table_id: "t7",
  subtotal: 30, tax_amount: 2, total_amount: 32, paid: false,
  order_items: [
    { id: "a", order_id: "o1", item_name: "Steak", quantity: 1, unit_price: 20, line_total: 20, submission_round: 1 },
    { id: "b", order_id: "o1", item_name: "Wine", quantity: 2, unit_price: 5, line_total: 10, submission_round: 2 },
  ],
  ...fields,
} as Order);

const open = () =>
  render(
    <MemoryRouter initialEntries={["/checkout/o1"]}>
      <Routes>
        <Route path="/checkout/:orderId" element={<CheckoutPage />} />
        <Route path="/orders" element={<p>orders list</p>} />
      </Routes>
    </MemoryRouter>,
  );
const payButton = () => screen.getByTestId("pay-button");
const openSplit = () => fireEvent.click(screen.getByTestId("split-bill"));

beforeAll(() => loadInitialLanguage());
beforeEach(() => {
  vi.clearAllMocks();
  api.getCheckoutOrder.mockResolvedValue({ data: order(), error: null });
  api.processOrderPayment.mockResolvedValue({ data: { ...order(), paid_base: 10 }, error: null });
  api.getSquareDeviceId.mockResolvedValue({ data: null, error: null });
  api.getOrderPayments.mockResolvedValue({ data: [], error: null });
  api.getOverpayments.mockResolvedValue({ data: [], error: null });
});
afterEach(cleanup);

describe("checkout page", () => {
  it("pays an equal share with the method chosen after the split, and cash opens the drawer", async () => {
    open();
    await screen.findByTestId("checkout-page");
    openSplit();
    fireEvent.click(screen.getByText("Split Equally"));
    fireEvent.click(screen.getByTestId("split-apply"));
    fireEvent.click(screen.getByText("Cash").closest("button")!);
    await waitFor(() => expect(payButton().textContent).toContain("$16"));
    fireEvent.click(payButton());
    await waitFor(() => expect(api.processOrderPayment).toHaveBeenCalledTimes(1));
    expect(api.processOrderPayment).toHaveBeenCalledWith("o1", "CASH", expect.objectContaining({ share: 15, amount: 16 }), expect.objectContaining({ drawer: true }));
    await waitFor(() => expect(printing.openCashDrawers).toHaveBeenCalledTimes(1));
  });

  it("toggles a person once from the check box and once from the row", async () => {
    open();
    await screen.findByTestId("checkout-page");
    openSplit();
    fireEvent.click(screen.getByText("Split by Person"));
    const person = screen.getByRole("checkbox", { name: "Person 2" });
    fireEvent.click(person);
    expect(person.getAttribute("aria-checked")).toBe("true");
    fireEvent.click(within(person.closest("li")!).getByText("Person 2"));
    expect(person.getAttribute("aria-checked")).toBe("false");
  });

  it("pays a person's lines once: the backend is told which, and a paid person shows paid and cannot be chosen", async () => {
    open();
    await screen.findByTestId("checkout-page");
    openSplit();
    fireEvent.click(screen.getByText("Split by Person"));
    fireEvent.click(screen.getByRole("checkbox", { name: "Person 2" }));
    fireEvent.click(screen.getByTestId("split-apply"));
    api.processOrderPayment.mockResolvedValue({
      data: { ...order(), paid_base: 10, order_items: order().order_items!.map((l) => (l.id === "b" ? { ...l, paid_quantity: 2 } : l)) }, error: null,
    });
    fireEvent.click(payButton());
    await waitFor(() => expect(api.processOrderPayment).toHaveBeenCalledTimes(1));
    expect(api.processOrderPayment).toHaveBeenCalledWith("o1", "CREDIT_CARD", expect.objectContaining({ share: 10, lines: [{ id: "b", quantity: 2 }] }), expect.anything());
    await waitFor(() => expect(payButton().hasAttribute("disabled")).toBe(true));
    openSplit();
    const paid = screen.getByRole("checkbox", { name: "Person 2" }).closest("li")!;
    expect(within(paid).getByTestId("person-paid").textContent).toBe("Paid");
    fireEvent.click(within(paid).getByText("Person 2"));
    expect(payButton().hasAttribute("disabled")).toBe(true);
  });

  it("opens a paid order as paid: what was paid and how, its receipt again, and no pay button", async () => {
    api.getCheckoutOrder.mockResolvedValue({ data: order({ paid: true, status: "COMPLETED", paid_base: 30, amount_paid: 32 }), error: null });
    api.getOrderPayments.mockResolvedValue({
      data: [
        { id: "p1", order_id: "o1", method: "CASH", amount: "21.00", share_base: "20.00", tax_amount: "1.33", discount: "0.33", tip: "2.00", lines: [{ id: "a", quantity: 1 }] },
        { id: "p2", order_id: "o1", method: "TERMINAL_PAY", amount: "10.67", share_base: "10.00", tax_amount: "0.67", discount: "0", tip: "0", lines: [] },
      ],
      error: null,
    });
    open();
    await screen.findByTestId("checkout-paid");
    expect(screen.getByTestId("checkout-status").textContent).toBe("Paid");
    expect(screen.queryByTestId("pay-button")).toBeNull();
    expect(screen.queryByTestId("terminal-pay")).toBeNull();
    await waitFor(() => expect(screen.getAllByTestId("paid-amount").map((e) => e.textContent)).toEqual(["$23", "$10.67"]));
    expect(screen.getByText("Cash")).toBeTruthy();
    expect(screen.getByText("Terminal")).toBeTruthy();
    fireEvent.click(screen.getAllByTestId("reprint-receipt")[0]!);
    await waitFor(() => expect(printing.reprintReceipt).toHaveBeenCalledTimes(1));
    expect(printing.reprintReceipt).toHaveBeenCalledWith(
      expect.objectContaining({ total_amount: 23, order_items: [expect.objectContaining({ id: "a" })] }), "m1",
      expect.objectContaining({ paymentMethod: "CASH", subtotal: 20, tax: 1.33, discount: 0.33, tipAmount: 2 }),
    );
  });

  it("asks the terminal for the amount due shown, discount and tip included", async () => {
    api.getSquareDeviceId.mockResolvedValue({ data: "device-1", error: null } as never);
    api.pushOrderToSquare.mockResolvedValue({ data: { success: true }, error: null });
    open();
    await screen.findByTestId("checkout-page");
    fireEvent.change(screen.getByTestId("discount-input"), { target: { value: "10" } });
    fireEvent.click(screen.getByText("10%"));
    await waitFor(() => expect(screen.getByTestId("terminal-pay").textContent).toContain("Square"));
    fireEvent.click(screen.getByTestId("terminal-pay"));
    // 30 + 2 fee - 10 % of 30 = 29, and a 10 % tip on it
    await waitFor(() => expect(api.pushOrderToSquare).toHaveBeenCalledWith("o1", { discount: 3, tip: 2.9 }));
    expect((await screen.findByTestId("terminal-waiting")).textContent).toContain("$31.90");
  });

  it("holds the counter while the terminal waits, until staff cancel it", async () => {
    api.getCheckoutOrder.mockResolvedValue({ data: order({ terminal_due: 32 }), error: null });
    open();
    expect((await screen.findByTestId("terminal-waiting")).textContent).toContain("Waiting for the terminal: $32");
    expect(payButton().hasAttribute("disabled")).toBe(true);
    fireEvent.click(screen.getByTestId("cancel-terminal"));
    await waitFor(() => expect(api.cancelTerminalCheckout).toHaveBeenCalledWith("o1"));
    await waitFor(() => expect(screen.queryByTestId("terminal-waiting")).toBeNull());
    expect(payButton().hasAttribute("disabled")).toBe(false);
  });

  it("follows a terminal payment live: its receipt, then back to the orders", async () => {
    api.getCheckoutOrder.mockResolvedValue({ data: order({ terminal_due: 32, updated_at: "t1" }), error: null });
    open();
    await screen.findByTestId("terminal-waiting");
    api.getCheckoutOrder.mockResolvedValue({ data: order({ paid: true, status: "COMPLETED", terminal_due: null, updated_at: "t2" }), error: null });
    api.getOrderPayments.mockResolvedValue({
      data: [{ id: "p1", order_id: "o1", method: "TERMINAL_PAY", amount: "32.00", share_base: "30.00", tax_amount: "2.00", discount: "0", tip: "0", lines: [] }], error: null,
    });
    act(() => live.set({ id: "o1", updated_at: "t2" }));
    await screen.findByText("orders list");
    expect(printing.printReceiptOrQueue).toHaveBeenCalledWith(expect.objectContaining({ total_amount: 32 }), expect.objectContaining({ paymentMethod: "TERMINAL_PAY" }));
  });

  it("shows a card payment taken after the order was settled, with the amount to refund", async () => {
    api.getCheckoutOrder.mockResolvedValue({ data: order({ paid: true, status: "COMPLETED" }), error: null });
    api.getOverpayments.mockResolvedValue({ data: [{ id: "r1", amount: "32.00", reason: "This order is already paid" }], error: null });
    open();
    expect((await screen.findByTestId("overpayment")).textContent).toContain("$32");
  });

  it("pays part of a line split by items: one of the two glasses of wine", async () => {
    open();
    await screen.findByTestId("checkout-page");
    openSplit();
    fireEvent.click(screen.getByText("Split by Items"));
    const wine = document.querySelector('[data-item-line="b"]') as HTMLElement;
    fireEvent.click(within(wine).getByRole("button", { name: "Increase" }));
    fireEvent.click(within(wine).getByRole("button", { name: "Increase" }));
    expect(within(wine).getByRole("button", { name: "Increase" }).hasAttribute("disabled")).toBe(true);
    fireEvent.click(within(wine).getByRole("button", { name: "Decrease" }));
    fireEvent.click(screen.getByTestId("split-apply"));
    fireEvent.click(payButton());
    await waitFor(() => expect(api.processOrderPayment).toHaveBeenCalledTimes(1));
    expect(api.processOrderPayment).toHaveBeenCalledWith("o1", "CREDIT_CARD", expect.objectContaining({ share: 5, lines: [{ id: "b", quantity: 1 }] }), expect.anything());
  });
});
