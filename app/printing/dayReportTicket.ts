import { formatMoney } from "../../shared/money";
import type { DayReport } from "../data";
import { ESC_POS as P, SEPARATOR, printTimestamp } from "./escpos";
import { paperText } from "./paperText";
import { missingConfiguration, resolveTarget, type TicketPrinter } from "./printerTarget";
import { sendToPrinter } from "./sendToPrinter";
import type { SendResult } from "./types";

/** The paper's labels: fixed English, like the receipt's. */
export interface DayReportTicketOptions {
  storeName?: string | null;
  currencySymbol?: string;
  methodLabel: (method: string) => string;
}

const WIDTH = SEPARATOR.length;

/** A label on the left and a figure on the right of one 48-column line. */
const row = (field: string, amount: string): string => {
  const label = paperText(field);
  const figure = paperText(amount);
  const room = Math.max(1, WIDTH - figure.length - 1);
  return `${label.length > room ? label.slice(0, room) : label.padEnd(room)} ${figure}\n`;
};

const section = (title: string, rows: string[]): string =>
  `\n${P.boldOn}${title}${P.boldOff}\n${rows.length > 0 ? rows.join("") : "None\n"}`;

/** The closing report on paper, built from the backend's figures and the print time. */
export function composeDayReport(report: DayReport, options: DayReportTicketOptions, printedAt: string): string {
  const money = (value: unknown) => formatMoney(value, paperText(options.currencySymbol ?? "$"));
  const { totals, orders } = report;
  let text =
    `${P.init}${P.centre}${P.doubleSize}${P.boldOn}${paperText(options.storeName)}\n${P.normalSize}` +
    `END OF DAY REPORT\n${P.boldOff}${paperText(report.business_date)} (${paperText(report.time_zone)})\nPrinted: ${paperText(printedAt)}\n${P.left}${SEPARATOR}\n` +
    row("Orders", String(orders.total)) +
    row("  Completed / open / voided", `${orders.completed} / ${orders.open} / ${orders.cancelled}`) +
    row("Covers", String(report.covers)) +
    row("Payments", String(totals.payments)) +
    row("Net sales", money(totals.net_sales)) +
    row("Discounts", `-${money(totals.discounts)}`) +
    row("Taxes", money(totals.taxes)) +
    row("Settled", money(totals.settled)) +
    row("Tips", money(totals.tips)) +
    `${P.boldOn}${row("COLLECTED", money(totals.collected))}${P.boldOff}`;
  text += section("PAYMENTS BY METHOD", report.payments.map((p) => row(`${options.methodLabel(p.method)} (${p.count})`, money(p.amount))));
  text += section("SALES BY CATEGORY", report.categories.map((c) => row(`${c.name ?? "Uncategorised"} x${c.quantity}`, money(c.amount))));
  text += section("VOIDED ORDERS", report.voids.map((v) => row(`#${v.order_number} ${v.by ?? ""}`, money(v.amount))));
  text += section("CANCELLED LINES", report.cancelled_lines.map((l) => row(`${l.quantity} x ${l.item_name} ${l.by ?? ""}`, money(l.amount))));
  return `${text}${SEPARATOR}\n${P.feed}${P.cut}`;
}

export async function printDayReport(report: DayReport, printer: TicketPrinter, options: DayReportTicketOptions): Promise<SendResult> {
  const target = resolveTarget(printer);
  const missing = missingConfiguration(target);
  if (missing) return { success: false, error: missing };
  try {
    return await sendToPrinter(target, composeDayReport(report, options, printTimestamp()));
  } catch (error) {
    return { success: false, error: error instanceof Error ? error.message : String(error) };
  }
}
