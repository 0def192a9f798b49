// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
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
  clearOwedPayment: vi.fn(async () => {}),
  getOrderPayments: vi.fn(async (): Promise<{ data: unknown[]; error: string | null }> => ({ data: [], error: null })),
}));
const printing = vi.hoisted(() => ({
  openCashDrawers: vi.fn(async () => []),
  printReceiptOrQueue: vi.fn(async () => ({ success: true })),
  selectReceiptPrinters: (printers: unknown[]) => printers,
  reprintReceipt: vi.fn(async () => ({ failures: [], printed: 1 })),
}));

vi.mock("../../data", () => ({
  api,
  invalidate: vi.fn(),
  useMerchant: () => ({ merchant: { id: "m1", business_name: "Vorel Diner", taxes: [{ name: "Fee", type: "FIXED", value: 2 }] }, isLoading: false }),
}));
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
});
