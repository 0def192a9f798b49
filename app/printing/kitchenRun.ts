import { lineRound } from "./escpos";
import { printKitchenTicket } from "./kitchenTicket";
import { selectKitchenPrinters } from "./routing";
import type { Printer, PrintOrder } from "./types";

/** What a kitchen run reads and writes; the console wires it to the data service. */
export interface KitchenRunData {
  fetchOrder(orderId: string): Promise<{ data: PrintOrder | null; error: unknown }>;
  getLocalOrder(orderId: string): Promise<PrintOrder | null | undefined>;
  getPrinters(merchantId: string): Promise<Printer[]>;
  updateOrderLastPrintedRound(orderId: string, round: number): Promise<unknown>;
}

export interface KitchenRunOptions {
  merchantId?: string | null;
  isAuto?: boolean;
}

export interface KitchenRunResult {
  success: boolean;
  printedRounds: number[];
  error?: string;
}

const failure = (error: string): KitchenRunResult => ({ success: false, printedRounds: [], error });

async function loadOrder(data: KitchenRunData, orderId: string): Promise<PrintOrder | null> {
  try {
    const { data: order, error } = await data.fetchOrder(orderId);
    if (!error && order) return order;
  } catch (error) {
    console.warn("KitchenPrint: remote fetch failed, trying local", error);
  }
  return (await data.getLocalOrder(orderId)) ?? null;
}

/** Rounds above the order's `last_printed_round`, ascending. */
export function newRounds(order: PrintOrder): number[] {
  const last = Number(order.last_printed_round) || 0;
  const rounds = new Set((order.order_items ?? []).map(lineRound));
  return [...rounds].filter((round) => round > last).sort((a, b) => a - b);
}

/**
 * Prints every new round on every selected kitchen printer, one ticket at a time. The printed
 * round is recorded only when all tickets went out, so a failed printer gets the rounds again.
 */
export async function runKitchenPrint(
  orderId: string | null | undefined,
  options: KitchenRunOptions,
  data: KitchenRunData | null,
): Promise<KitchenRunResult> {
  const { merchantId, isAuto = true } = options;
  if (!orderId || !merchantId) return failure("Missing orderId or merchantId");
  if (!data) return failure("API not available");

  const order = await loadOrder(data, orderId);
  if (!order) return failure("Order not found");
  const rounds = newRounds(order);
  if (rounds.length === 0) return { success: true, printedRounds: [] };

  const printers = selectKitchenPrinters(await data.getPrinters(merchantId), isAuto);
  if (printers.length === 0) return failure("No active kitchen/bar printers configured");

  let allPrinted = true;
  for (const printer of printers) {
    for (const round of rounds) {
      const result = await printKitchenTicket(order, { targetRound: round, printer });
      if (!result.success) allPrinted = false;
    }
  }
  if (!allPrinted) return { success: false, printedRounds: rounds, error: "Some printers failed" };
  await data.updateOrderLastPrintedRound(orderId, Math.max(...rounds));
  return { success: true, printedRounds: rounds };
}
