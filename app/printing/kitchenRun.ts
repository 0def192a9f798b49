import { lineRound } from "./escpos";
import { printKitchenTicket } from "./kitchenTicket";
import { selectKitchenPrinters } from "./routing";
import { stationParts, stationPrinters, type StationPart } from "./stations";
import type { Printer, PrintOrder } from "./types";

/** The local record of a print an action owes the kitchen. */
export interface OwedPrintState {
  claim_id: string;
  sent: string[];
  rounds?: number[];
  redirects?: Record<string, string>;
}

export interface RunFailure {
  printer_id: string;
  printer_name: string;
  error: string;
  at: number;
}

/** Bookkeeping of owed prints: what is owed, which tickets went out, and who prints a resumed round. */
export interface OwedPrintBook {
  get(orderId: string): Promise<OwedPrintState | undefined>;
  /** Saves the rounds a resumed run is about to claim, so a retry prints the same ones. */
  remember(orderId: string, rounds: number[]): Promise<void>;
  markSent(orderId: string, ticket: string): Promise<void>;
  clear(orderId: string): Promise<void>;
  /** Keeps the failures of a run for the print queue. */
  failed(orderId: string, failures: RunFailure[]): Promise<void>;
  claim(orderId: string, round: number, claimId: string): Promise<"won" | "lost" | "undecided">;
}

/** What a kitchen run reads and writes; the console wires it to the data service. */
export interface KitchenRunData {
  fetchOrder(orderId: string): Promise<{ data: PrintOrder | null; error: unknown }>;
  getLocalOrder(orderId: string): Promise<PrintOrder | null | undefined>;
  getPrinters(merchantId: string): Promise<Printer[]>;
  updateOrderLastPrintedRound(orderId: string, round: number): Promise<unknown>;
  owed?: OwedPrintBook;
}

export interface KitchenRunOptions {
  merchantId?: string | null;
  isAuto?: boolean;
  /** The run settles a print owed since an earlier session; its tickets say so. */
  resumed?: boolean;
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
 * One ticket's mark in an owed print: printer, round and, for a store with stations, the station
 * (the default station keeps the plain form earlier records carry).
 */
const sentKey = (printer: Printer, round: number, part: StationPart) =>
  part.stationId ? `${printer.id}:${round}:${part.stationId}` : `${printer.id}:${round}`;

/** Each round's lines split by station. */
function roundParts(order: PrintOrder, rounds: readonly number[]): Map<number, StationPart[]> {
  const lines = order.order_items ?? [];
  return new Map(rounds.map((round) => [round, stationParts(lines.filter((line) => lineRound(line) === round))]));
}

/**
 * The rounds a run prints. A resumed run keeps the rounds it claimed before (the server already counts
 * them as printed), and asks the server first so that only one console of the store prints them.
 */
async function roundsToPrint(
  orderId: string, order: PrintOrder, owed: OwedPrintState | undefined, book: OwedPrintBook | undefined, resumed: boolean,
): Promise<number[]> {
  if (!resumed) return newRounds(order);
  // Settled meanwhile by another run of this console.
  if (!owed || !book) return [];
  if (String(order.status ?? "").toUpperCase() === "CANCELLED") return [];
  const rounds = owed.rounds ?? newRounds(order);
  if (rounds.length === 0) return [];
  if (!owed.rounds) await book.remember(orderId, rounds);
  const claim = await book.claim(orderId, Math.max(...rounds), owed.claim_id);
  if (claim === "lost") console.log(`[Print] another console prints the owed rounds of order ${orderId}`);
  return claim === "lost" ? [] : rounds;
}

/** The printer that takes a station printer's tickets: itself, or the one staff sent them to. */
function deliveryPrinter(printer: Printer, all: readonly Printer[], owed: OwedPrintState | undefined): Printer {
  const to = owed?.redirects?.[printer.id];
  return (to && all.find((p) => p.id === to)) || printer;
}

async function printRounds(order: PrintOrder, rounds: number[], printers: Printer[], run: {
  orderId: string; owed?: OwedPrintState; book?: OwedPrintBook; resumed: boolean; all: readonly Printer[];
}): Promise<RunFailure[]> {
  const failures: RunFailure[] = [];
  const parts = roundParts(order, rounds);
  for (const printer of printers) {
    const target = deliveryPrinter(printer, run.all, run.owed);
    for (const round of rounds) {
      for (const part of parts.get(round) ?? []) {
        if (!stationPrinters(part.stationId, printers).includes(printer)) continue;
        const key = sentKey(printer, round, part);
        if (run.owed?.sent.includes(key)) continue;
        const result = await printKitchenTicket({ ...order, order_items: part.lines }, {
          targetRound: round, printer: target, resumed: run.resumed, station: part.stationName,
        });
        if (result.success) {
          if (run.owed) await run.book?.markSent(run.orderId, key);
        } else if (!failures.some((f) => f.printer_id === printer.id)) {
          failures.push({ printer_id: printer.id, printer_name: target.name ?? "", error: result.error ?? "Print failed", at: Date.now() });
        }
      }
    }
  }
  return failures;
}

async function kitchenRun(orderId: string, options: KitchenRunOptions, data: KitchenRunData): Promise<KitchenRunResult> {
  const { merchantId, isAuto = true, resumed = false } = options;
  const book = data.owed;
  const owed = await book?.get(orderId);
  // Settles the owed print when nothing (more) can come of it, or once its rounds are recorded.
  const settle = async (result: KitchenRunResult) => {
    if (owed) await book?.clear(orderId);
    return result;
  };

  const order = await loadOrder(data, orderId);
  if (!order) return settle(failure("Order not found"));
  const rounds = await roundsToPrint(orderId, order, owed, book, resumed);
  if (rounds.length === 0) return settle({ success: true, printedRounds: [] });

  const all = await data.getPrinters(merchantId!);
  const printers = selectKitchenPrinters(all, isAuto);
  if (printers.length === 0) return settle(failure("No active kitchen/bar printers configured"));

  const failures = await printRounds(order, rounds, printers, { orderId, owed, book, resumed, all });
  if (failures.length > 0) {
    if (owed) await book?.failed(orderId, failures);
    return { success: false, printedRounds: rounds, error: "Some printers failed" };
  }
  await data.updateOrderLastPrintedRound(orderId, Math.max(...rounds));
  return settle({ success: true, printedRounds: rounds });
}

const runsInFlight = new Map<string, Promise<unknown>>();

/** Runs for one order wait for each other, so a second run sees the rounds the first recorded. */
function oneAtATime<T>(orderId: string, task: () => Promise<T>): Promise<T> {
  const previous = runsInFlight.get(orderId) ?? Promise.resolve();
  const run = previous.catch(() => undefined).then(task);
  runsInFlight.set(orderId, run);
  const forget = () => {
    if (runsInFlight.get(orderId) === run) runsInFlight.delete(orderId);
  };
  run.then(forget, forget);
  return run;
}

/**
 * Prints every new round on every selected kitchen printer, one ticket per station a printer serves,
 * one ticket at a time and one run per order at a time. The printed round is recorded only when every
 * station's ticket went out, so a failed printer gets the
 * rounds again; an owed print is cleared only after that record, and remembers the tickets already out.
 */
export async function runKitchenPrint(
  orderId: string | null | undefined,
  options: KitchenRunOptions,
  data: KitchenRunData | null,
): Promise<KitchenRunResult> {
  if (!orderId || !options.merchantId) return failure("Missing orderId or merchantId");
  if (!data) return failure("API not available");
  return oneAtATime(orderId, () => kitchenRun(orderId, options, data));
}
