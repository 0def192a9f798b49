import { api, type DataService, type OwedPayment } from "../data";
import { openCashDrawers } from "./cashDrawer";
import { shortOrderNumber } from "./escpos";
import type { ResumePass } from "./owedPrintResume";
import type { ReceiptOptions } from "./receipt";
import { printReceiptOrQueue } from "./receiptQueue";
import { selectReceiptPrinters } from "./routing";
import type { Printer, PrintOrder, SendResult } from "./types";

/** What resuming payments needs; the console wires it to the data service and the printers. */
export interface PaymentResumeDeps {
  data: Pick<DataService, "getOwedPayments" | "confirmOwedPayment" | "markOwedDrawerOpened" | "clearOwedPayment" | "getPrinters">;
  openCashDrawers(merchantId: string): Promise<string[]>;
  /** Prints one receipt; a refused one waits in the print queue. */
  printReceipt(order: PrintOrder, options: ReceiptOptions & { printer: Printer }): Promise<SendResult>;
}

const consoleDeps: PaymentResumeDeps = { data: api, openCashDrawers, printReceipt: printReceiptOrQueue };

/** The drawer, then the receipt on each receipt printer, marked as a copy: the guest may hold one already. */
async function finish(owed: OwedPayment, deps: PaymentResumeDeps): Promise<void> {
  if (owed.drawer) {
    const shut = await deps.openCashDrawers(owed.merchant_id).catch((error: unknown) => [String(error)]);
    if (shut.length > 0) console.error("[Print] resumed drawer pulse failed:", shut.join("; "));
    await deps.data.markOwedDrawerOpened(owed.id);
  }
  if (owed.receipt) {
    const layout = owed.receipt.layout as Omit<ReceiptOptions, "printer">;
    for (const printer of selectReceiptPrinters(await deps.data.getPrinters(owed.merchant_id))) {
      await deps.printReceipt(owed.receipt.order as PrintOrder, { ...layout, printer, copy: true });
    }
  }
  await deps.data.clearOwedPayment(owed.id);
}

/**
 * Finishes, oldest first, what payments a crash interrupted still owe. A payment sent without a
 * stored answer is confirmed with the backend first (under its key it is recorded once); a refused
 * one is dropped, an unanswered one waits for the next pass.
 */
export async function resumeOwedPayments(merchantId: string, deps: PaymentResumeDeps = consoleDeps): Promise<ResumePass> {
  const pass: ResumePass = { printed: [], waiting: 0 };
  for (const owed of await deps.data.getOwedPayments(merchantId)) {
    const state = await deps.data.confirmOwedPayment(owed);
    if (state === "unanswered") pass.waiting += 1;
    if (state !== "recorded") continue;
    await finish(owed, deps);
    if (owed.receipt) pass.printed.push(`#${shortOrderNumber((owed.receipt.order as PrintOrder).order_number)}`);
  }
  return pass;
}
