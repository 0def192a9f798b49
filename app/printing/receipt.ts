import { computeTaxLines, formatMoney, fromCents, taxLineLabel, toAmount, toCents, type StoreTax } from "../../shared/money";
import { ESC_POS as P, SEPARATOR, isCancelled, printTimestamp, shortOrderNumber } from "./escpos";
import { paperText } from "./paperText";
import { paperWord } from "./paperWords";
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

// The guest reads a method's name, never its code.
const METHODS = new Set(["CREDIT_CARD", "CASH", "QR_PAY", "OTHER", "SPLIT_BILL", "TERMINAL_PAY"]);
const methodName = (code: string): string => (METHODS.has(code) ? paperWord(`receipt.method_${code.toLowerCase()}`) : code);

type ReceiptLayout = Omit<ReceiptOptions, "printer"> & { printedAt: string };

function composeHeader(order: PrintOrder, merchant: ReceiptMerchant, printedAt: string, reprint = false, copy = false): string {
  let text = `${P.init}${P.centre}${P.doubleSize}${P.boldOn}${paperText(merchant.name)}\n${P.normalSize}${P.boldOff}`;
  if (merchant.address) text += `${paperText(merchant.address)}\n`;
  if (merchant.phone) text += `${paperWord("receipt.tel", { number: paperText(merchant.phone) })}\n`;
  return (
    text +
    `${SEPARATOR}\n` +
    `${P.centre}${P.boldOn}${paperWord("receipt.official")}\n` +
    `${reprint ? `${paperWord("receipt.reprint")}\n` : ""}${copy ? `${paperWord("receipt.copy")}\n` : ""}${P.boldOff}` +
    `${P.left}${paperWord("receipt.table", { number: paperText(order.table_number) })}\n` +
    `${paperWord("receipt.order", { number: paperText(shortOrderNumber(order.order_number)) })}\n` +
    `${paperWord("receipt.date", { time: paperText(printedAt) })}\n` +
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
  if (line.special_instructions) text += `  ${paperWord("receipt.note", { message: paperText(line.special_instructions) })}\n`;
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
  return toAmount(layout.tax) > 0 ? `${paperWord("receipt.tax", { price: money(layout.tax) })}\n` : "";
}

function composeTotals(order: PrintOrder, layout: ReceiptLayout, money: (v: unknown) => string): string {
  const given = layout.subtotal !== undefined && layout.subtotal !== null;
  const subtotal = toAmount(given ? layout.subtotal : order.total_amount);
  const share = layout.equalShare;
  let text = `\n${SEPARATOR}\n${share ? `${P.left}${paperWord("receipt.equal_share", { n: share.index, total: share.of })}\n` : ""}` +
    `${P.right}${paperWord("receipt.subtotal", { price: money(subtotal) })}\n`;
  if (toAmount(layout.discount) > 0) text += `${paperWord("receipt.discount", { price: money(layout.discount) })}\n`;
  text += composeTaxes(layout, subtotal, money);
  if (toAmount(layout.tipAmount) > 0) text += `${paperWord("receipt.tip", { price: money(layout.tipAmount) })}\n`;
  text += `${P.boldOn}${paperWord("receipt.total", { price: money(order.total_amount) })}\n${P.boldOff}`;
  if (layout.paymentMethod) text += `\n${paperWord("receipt.paid_via", { method: paperText(methodName(layout.paymentMethod)) })}\n`;
  if (layout.tendered !== undefined && layout.tendered !== null) {
    const change = Math.max(0, fromCents(toCents(layout.tendered - toAmount(order.total_amount))));
    text += `${paperWord("receipt.cash", { price: money(layout.tendered) })}\n${paperWord("receipt.change", { price: money(change) })}\n`;
  }
  if (layout.balanceDue !== undefined && layout.balanceDue !== null) {
    text += `${layout.balanceDue > 0 ? paperWord("receipt.balance_due", { price: money(layout.balanceDue) }) : paperWord("receipt.paid_in_full")}\n`;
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
    `\n${P.centre}${paperWord("receipt.thanks")}\n${paperWord("receipt.come_again")}\n` +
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
