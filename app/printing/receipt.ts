import { computeTaxLines, formatMoney, taxLineLabel, toAmount, type StoreTax } from "../orders/model";
import { ESC_POS as P, SEPARATOR, isCancelled, printTimestamp, shortOrderNumber } from "./escpos";
import { paperText } from "./paperText";
import { missingConfiguration, resolveTarget, type TicketPrinter } from "./printerTarget";
import { sendToPrinter } from "./sendToPrinter";
import type { PrintOrder, PrintOrderLine, SendResult } from "./types";

export interface ReceiptMerchant {
  name?: string | null;
  address?: string | null;
  phone?: string | null;
  taxes?: StoreTax[] | null;
}

export interface ReceiptOptions {
  printer: TicketPrinter;
  merchant: ReceiptMerchant;
  paymentMethod?: string | null;
  currencySymbol?: string;
  subtotal?: number | string | null;
  tax?: number | string | null;
  discount?: number | string | null;
  tipAmount?: number | string | null;
  /** A copy staff asked for after the payment. */
  reprint?: boolean;
  /** When the receipt is dated; now unless given (a retry keeps the time of payment). */
  printedAt?: string;
  /** The tax lines this payment carried; without them, the store's taxes over the subtotal. */
  taxLines?: { label: string; amount: number }[] | null;
  /** Cash handed over; with it the change is printed. */
  tendered?: number | null;
  /** Which part of the bill an equal share paid. */
  equalShare?: { index: number; of: number } | null;
  /** What the order still asks for after this payment. */
  balanceDue?: number | null;
  /** Printed only after the console restarted: the guest may already hold one. */
  copy?: boolean;
}

// Receipts are printed in English; the guest reads a method's name, never its code.
const METHOD_NAMES: Record<string, string> = {
  CREDIT_CARD: "Credit Card", CASH: "Cash", QR_PAY: "QR Pay", OTHER: "Other", SPLIT_BILL: "Split Bill", TERMINAL_PAY: "Card (terminal)",
};
const methodName = (code: string): string => METHOD_NAMES[code] ?? code;

type ReceiptLayout = Omit<ReceiptOptions, "printer"> & { printedAt: string };

function composeHeader(order: PrintOrder, merchant: ReceiptMerchant, printedAt: string, reprint = false, copy = false): string {
  let text = `${P.init}${P.centre}${P.doubleSize}${P.boldOn}${paperText(merchant.name)}\n${P.normalSize}${P.boldOff}`;
  if (merchant.address) text += `${paperText(merchant.address)}\n`;
  if (merchant.phone) text += `Tel: ${paperText(merchant.phone)}\n`;
  return (
    text +
    `${SEPARATOR}\n` +
    `${P.centre}${P.boldOn}OFFICIAL RECEIPT\n${reprint ? "REPRINT\n" : ""}${copy ? "COPY\n" : ""}${P.boldOff}` +
    `${P.left}Table: ${paperText(order.table_number)}\n` +
    `Order: #${paperText(shortOrderNumber(order.order_number))}\n` +
    `Date: ${paperText(printedAt)}\n` +
    `${SEPARATOR}\n\n`
  );
}

const unitPrice = (line: PrintOrderLine): number =>
  line.unit_price !== undefined && line.unit_price !== null ? toAmount(line.unit_price) : toAmount(line.line_total) / (toAmount(line.quantity) || 1);

function composeLine(line: PrintOrderLine, money: (v: unknown) => string): string {
  let text =
    `${P.left}${P.boldOn}${paperText(line.item_name)}${P.boldOff}\n` +
    `${P.right}${paperText(line.quantity)} x ${money(unitPrice(line))}  ${money(line.line_total)}\n${P.left}`;
  for (const modifier of line.selected_modifiers ?? []) text += `  + ${paperText(modifier.name)}\n`;
  if (line.special_instructions) text += `  Note: ${paperText(line.special_instructions)}\n`;
  return text;
}

function composeTaxes(layout: ReceiptLayout, subtotal: number, money: (v: unknown) => string): string {
  if (layout.taxLines) return layout.taxLines.map((line) => `${line.label}: ${money(line.amount)}\n`).join("");
  const taxes = layout.merchant.taxes;
  if (Array.isArray(taxes) && taxes.length > 0) {
    return computeTaxLines(taxes, subtotal)
      .map((line) => `${paperText(taxLineLabel(line))}: ${money(line.amount)}\n`)
      .join("");
  }
  return toAmount(layout.tax) > 0 ? `Tax: ${money(layout.tax)}\n` : "";
}

function composeTotals(order: PrintOrder, layout: ReceiptLayout, money: (v: unknown) => string): string {
  const given = layout.subtotal !== undefined && layout.subtotal !== null;
  const subtotal = toAmount(given ? layout.subtotal : order.total_amount);
  let text = `\n${SEPARATOR}\n${layout.equalShare ? `${P.left}Equal share ${layout.equalShare.index} of ${layout.equalShare.of}\n` : ""}${P.right}Subtotal: ${money(subtotal)}\n`;
  if (toAmount(layout.discount) > 0) text += `Discount: -${money(layout.discount)}\n`;
  text += composeTaxes(layout, subtotal, money);
  if (toAmount(layout.tipAmount) > 0) text += `Tip: ${money(layout.tipAmount)}\n`;
  text += `${P.boldOn}TOTAL: ${money(order.total_amount)}\n${P.boldOff}`;
  if (layout.paymentMethod) text += `\nPaid via: ${paperText(methodName(layout.paymentMethod))}\n`;
  if (layout.tendered !== undefined && layout.tendered !== null) {
    const change = Math.max(0, Math.round((layout.tendered - toAmount(order.total_amount)) * 100) / 100);
    text += `Cash: ${money(layout.tendered)}\nChange: ${money(change)}\n`;
  }
  if (layout.balanceDue !== undefined && layout.balanceDue !== null) {
    text += layout.balanceDue > 0 ? `Balance due: ${money(layout.balanceDue)}\n` : "Order paid in full\n";
  }
  return text;
}

/** The customer receipt; the total is the order's as given (a split bill passes its own part). */
export function composeReceipt(order: PrintOrder, layout: ReceiptLayout): string {
  const symbol = paperText(layout.currencySymbol ?? "$");
  const money = (value: unknown) => formatMoney(value, symbol);
  const lines = (order.order_items ?? []).filter((line) => !isCancelled(line));
  return (
    composeHeader(order, layout.merchant, layout.printedAt, layout.reprint, layout.copy) +
    lines.map((line) => composeLine(line, money)).join("") +
    composeTotals(order, layout, money) +
    `\n${P.centre}Thank you for your visit!\nPlease come again.\n` +
    `${P.feed}${P.cut}`
  );
}

export async function printReceipt(order: PrintOrder, options: ReceiptOptions): Promise<SendResult> {
  const { printer, ...layout } = options;
  const target = resolveTarget(printer);
  const missing = missingConfiguration(target);
  if (missing) return { success: false, error: missing };
  try {
    return await sendToPrinter(target, composeReceipt(order, { ...layout, printedAt: layout.printedAt ?? printTimestamp() }));
  } catch (error) {
    console.error("Receipt print error:", error);
    return { success: false, error: error instanceof Error ? error.message : String(error) };
  }
}
