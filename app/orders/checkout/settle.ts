import { fromCents, taxLineLabel, type StoreTax } from "../../../shared/money";
import type { Order, PaymentFigures, PaymentFollowUp } from "../../data";
import type { Printer, PrintOrder, ReceiptOptions, SendResult } from "../../printing";
import type { Amounts } from "./amounts";
import type { PaymentMethod } from "./methods";

export type PaymentPath = "counter" | "terminal";

interface PathRules {
  /** Cash handed over must cover the amount due. */
  checkTendered: boolean;
  receipts: boolean;
  /** A cash payment here opens the cash drawer. */
  drawer: boolean;
  resetTable: boolean;
  successKey: string;
  /** The failure toast: the fixed text, or the failure's own message when there is one. */
  failure: { key: string; useMessage: boolean };
}

// The counter's pay button and the terminal button without a device differ only in these ways.
const PATHS: Record<PaymentPath, PathRules> = {
  counter: { checkTendered: true, receipts: true, drawer: true, resetTable: true, successKey: "checkout.payment_successful", failure: { key: "checkout.payment_failed", useMessage: true } },
  terminal: { checkTendered: false, receipts: false, drawer: false, resetTable: false, successKey: "checkout.terminal_marked_paid", failure: { key: "checkout.terminal_pay_failed", useMessage: true } },
};

export interface SettleDeps {
  /** Records the payment; what it owes (`followUp`) is kept durably until `owedDone`. */
  pay(orderId: string, method: PaymentMethod, figures: PaymentFigures, followUp: PaymentFollowUp | undefined): Promise<{ data: Order | null; error: unknown; owedId?: string | null }>;
  drawerOpened(owedId: string): Promise<void>;
  owedDone(owedId: string): Promise<void>;
  receiptPrinters(): Promise<Printer[]>;
  /** Prints one receipt; a refused one waits in the print queue. */
  printReceipt(order: PrintOrder, options: ReceiptOptions & { printer: Printer }): Promise<SendResult>;
  /** Pulses the cash drawers; answers the drawers that did not open. */
  openCashDrawers(): Promise<string[]>;
  /** Frees the table of a paid order, through what the payment owes when it owes it. */
  resetTable(tableId: string, owedId: string | null): Promise<unknown>;
  invalidate(list: "home-stats" | "orders"): void;
  t(key: string): string;
  toast(message: string, type: "success" | "error" | "info"): void;
  navigate(path: string): void;
}

export interface SettleRequest {
  path: PaymentPath;
  order: Order;
  method: PaymentMethod;
  methodLabel: string;
  amounts: Amounts;
  tenderedCents: number;
  merchant: { name?: string | null; address?: string | null; phone?: string | null; taxes?: StoreTax[] | null };
  symbol: string;
  /** For a share of a split: what the order still asks for once this share is paid, in cents. */
  balanceAfter: number | null;
}

const messageOf = (failure: unknown): string =>
  typeof failure === "string" ? failure : String((failure as { message?: unknown } | null)?.message ?? "");

/** What this payment's receipt prints: the lines it covers, its own figures, tip included. */
export function receiptOf(request: SettleRequest): { order: PrintOrder; layout: Omit<ReceiptOptions, "printer"> } {
  const { amounts, order } = request;
  return {
    order: { ...order, order_items: amounts.lines, total_amount: fromCents(amounts.due) },
    layout: {
      merchant: request.merchant, paymentMethod: request.method, currencySymbol: request.symbol,
      subtotal: fromCents(amounts.base), tax: fromCents(amounts.tax), discount: fromCents(amounts.discount), tipAmount: fromCents(amounts.tip),
      taxLines: amounts.taxLines.map((line) => ({ label: taxLineLabel(line), amount: line.amount })),
      tendered: request.method === "CASH" && request.path === "counter" ? fromCents(request.tenderedCents) : null,
      equalShare: amounts.equalPart,
      balanceDue: request.balanceAfter === null ? null : fromCents(Math.max(0, request.balanceAfter)),
    },
  };
}

/** This payment's receipt on each receipt printer. Answers what failed. */
async function printReceipts(request: SettleRequest, deps: SettleDeps): Promise<string[]> {
  const receipt = receiptOf(request);
  const failures: string[] = [];
  for (const printer of await deps.receiptPrinters()) {
    const result = await deps
      .printReceipt(receipt.order, { ...receipt.layout, printer })
      .catch((error: unknown) => ({ success: false, error: messageOf(error) }));
    if (!result.success) {
      console.error("Receipt print failed:", printer.name, result.error);
      failures.push(deps.t("checkout.receipt_failed").replace("{name}", printer.name || "—").replace("{message}", result.error || ""));
    }
  }
  return failures;
}

/** Cash went into the till: the drawer opens. Answers what to say of a drawer that stays shut. */
async function openDrawers(deps: SettleDeps): Promise<string[]> {
  const failures = await deps.openCashDrawers().catch((error: unknown) => [messageOf(error)]);
  return failures.length > 0 ? [deps.t("drawer.failed").replace("{error}", failures.join("; "))] : [];
}

const opensDrawer = (request: SettleRequest, rules: PathRules) => rules.drawer && request.method === "CASH";

/** What the payment will owe once recorded, kept so a crash cannot lose it; nothing on the terminal path. */
function owedBy(request: SettleRequest, rules: PathRules): PaymentFollowUp | undefined {
  if (!rules.receipts && !opensDrawer(request, rules)) return undefined;
  const { order } = request;
  const receipt = rules.receipts ? receiptOf(request) : null;
  const table = rules.resetTable && order.table_id ? { table_id: order.table_id, session_id: order.session_id ?? null } : null;
  return { merchantId: order.merchant_id, receipt: receipt && { order: receipt.order, layout: receipt.layout }, drawer: opensDrawer(request, rules), table };
}

/** The drawer and the receipts after a recorded payment; answers the problems to tell staff. */
async function followUp(request: SettleRequest, rules: PathRules, deps: SettleDeps, owedId: string | null): Promise<string[]> {
  const problems = opensDrawer(request, rules) ? await openDrawers(deps) : [];
  if (owedId && opensDrawer(request, rules)) await deps.drawerOpened(owedId);
  const all = rules.receipts ? [...problems, ...(await printReceipts(request, deps))] : problems;
  if (owedId) await deps.owedDone(owedId);
  return all;
}

/**
 * Records one payment (the whole order or one share) and follows it up. Answers the order as the
 * backend now has it, or null when nothing was recorded. The page leaves only once the order is paid.
 */
export async function settlePayment(request: SettleRequest, deps: SettleDeps): Promise<Order | null> {
  const rules = PATHS[request.path];
  const { amounts, order, t } = { ...request, t: deps.t };
  if (rules.checkTendered && request.tenderedCents < amounts.due) {
    deps.toast(t("checkout.tendered_less_than_total"), "error");
    return null;
  }
  const figures: PaymentFigures = { share: fromCents(amounts.base), discount: fromCents(amounts.discount), amount: fromCents(amounts.total), tip: fromCents(amounts.tip) };
  if (amounts.covers) figures.lines = amounts.covers;
  const { data, error, owedId } = await deps
    .pay(order.id, request.method, figures, owedBy(request, rules))
    .catch((failure: unknown) => ({ data: null, error: failure, owedId: null }));
  if (error || !data) {
    const message = messageOf(error);
    console.error("Payment failed:", message);
    deps.toast((rules.failure.useMessage && message) || t(rules.failure.key), "error");
    return null;
  }
  const problems = await followUp(request, rules, deps, owedId ?? null);
  deps.invalidate("orders");
  deps.invalidate("home-stats");
  if (data.paid && rules.resetTable && order.table_id) await deps.resetTable(order.table_id, owedId ?? null);
  deps.toast(t(data.paid ? rules.successKey : "checkout.share_paid").replace("{method}", request.methodLabel), "success");
  // Said after the payment's own toast, which would otherwise replace them at once.
  for (const problem of problems) deps.toast(problem, "error");
  if (data.paid) deps.navigate("/orders");
  return data;
}
