import { ESC_POS as P, SEPARATOR, isCancelled, lineRound, printTimestamp, shortOrderNumber } from "./escpos";
import { isHeld, roundNote } from "../orders/model";
import { paperText } from "./paperText";
import { paperWord } from "./paperWords";
import { missingConfiguration, resolveTarget, type TicketPrinter } from "./printerTarget";
import { sendToPrinter } from "./sendToPrinter";
import type { PrintOrder, PrintOrderLine, SendResult } from "./types";

export interface KitchenTicketOptions {
  targetRound?: number | null;
  printer: TicketPrinter;
  /** Printed by a run resumed after the console stopped: the kitchen may already have it. */
  resumed?: boolean;
  /** Printed again on staff's request: the kitchen has had it before. */
  reprint?: boolean;
  /** The name of the station whose lines the order holds; none for the store's default station. */
  station?: string | null;
  /** What changed on rounds the kitchen already has: each line's quantity is what was added or removed. */
  change?: boolean;
}

function roundsOf(lines: readonly PrintOrderLine[], targetRound: number | null): Map<number, PrintOrderLine[]> {
  const rounds = new Map<number, PrintOrderLine[]>();
  for (const line of lines) {
    const round = lineRound(line);
    if (targetRound !== null && round !== targetRound) continue;
    rounds.set(round, [...(rounds.get(round) ?? []), line]);
  }
  return new Map([...rounds].sort(([a], [b]) => a - b));
}

function composeLine(line: PrintOrderLine, indent = ""): string {
  let text = `${indent}${paperText(line.quantity)} x ${paperText(line.item_name)}\n`;
  for (const modifier of line.selected_modifiers ?? []) text += `${indent}  + ${paperText(modifier.name)}\n`;
  if (line.special_instructions) text += `${P.boldOn}${indent}  ${paperWord("ticket.note", { message: paperText(line.special_instructions) })}\n${P.boldOff}`;
  return text;
}

const courseTitle = (line: PrintOrderLine) => paperText((line.course_name || "").toUpperCase());

/**
 * One round: a fired course says so under its heading; the lines to make now, then those of later
 * courses, held until staff fire them, so the kitchen knows what is coming.
 */
function composeRound(round: number, lines: readonly PrintOrderLine[], note: string | null): string {
  let text = `${P.left}${P.boldOn}${paperWord("ticket.round", { n: round })}\n${P.boldOff}`;
  const active = lines.filter((l) => !isCancelled(l));
  const now = active.filter((l) => !isHeld(l));
  const fired = [...new Set(now.filter((l) => l.course_fired_at).map(courseTitle))];
  if (fired.length > 0 && now.every((l) => l.course_fired_at)) text += `${P.boldOn}${paperWord("ticket.fire", { items: fired.join(", ") })}\n${P.boldOff}`;
  for (const line of now) text += composeLine(line);
  const held = new Map<string, PrintOrderLine[]>();
  for (const line of active.filter(isHeld)) held.set(courseTitle(line), [...(held.get(courseTitle(line)) ?? []), line]);
  for (const [course, courseLines] of held) {
    text += `${P.boldOn}${paperWord("ticket.held", { name: course })}\n${P.boldOff}`;
    for (const line of courseLines) text += composeLine(line, "  ");
  }
  if (note) text += `${P.boldOn}${paperWord("ticket.order_note", { message: paperText(note) })}\n${P.boldOff}`;
  return `${text}\n`;
}

export interface KitchenTicketLayout {
  printerName: string;
  targetRound: number | null;
  printedAt: string;
  resumed?: boolean;
  reprint?: boolean;
  station?: string | null;
  change?: boolean;
}

/** The ticket text, or null when the order has no line in the requested round. */
export function composeKitchenTicket(order: PrintOrder, layout: KitchenTicketLayout): string | null {
  const rounds = roundsOf(order.order_items ?? [], layout.targetRound);
  if (rounds.size === 0) return null;
  let text =
    `${P.init}${P.centre}${P.doubleSize}${P.boldOn}${paperWord("ticket.table", { number: paperText(order.table_number) })}\n${P.normalSize}${P.boldOff}` +
    (layout.resumed ? `${P.boldOn}${paperWord("ticket.resumed")}\n${P.boldOff}` : "") +
    (layout.reprint ? `${P.boldOn}${paperWord("ticket.reprint")}\n${P.boldOff}` : "") +
    (layout.station ? `${P.boldOn}${paperWord("ticket.station", { name: paperText(layout.station.toUpperCase()) })}\n${P.boldOff}` : "") +
    (layout.change ? `${P.boldOn}${paperWord("ticket.change")}\n${P.boldOff}` : "") +
    `${paperWord("ticket.printer", { name: paperText(layout.printerName) })}\n` +
    `${paperWord("ticket.order", { number: paperText(shortOrderNumber(order.order_number)) })}\n` +
    `${paperWord("ticket.time", { time: paperText(layout.printedAt) })}\n` +
    `${SEPARATOR}\n\n`;
  for (const [round, lines] of rounds) text += composeRound(round, lines, roundNote(order, round));
  return `${text}${SEPARATOR}\n${P.feed}${P.cut}`;
}

/** Values of the old single-printer set-up, read only where a record leaves a gap. */
function legacySetting(key: string): string | null {
  try {
    return globalThis.localStorage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export async function printKitchenTicket(order: PrintOrder, options: KitchenTicketOptions): Promise<SendResult> {
  const { printer } = options;
  const target = resolveTarget(printer, { ip: legacySetting("printer_ip"), port: legacySetting("printer_port") });
  const missing = missingConfiguration(target);
  if (missing) {
    console.warn(`[Print] kitchen ticket not sent: ${missing}`);
    return { success: false, error: missing };
  }
  try {
    const text = composeKitchenTicket(order, {
      printerName: printer.name || legacySetting("printer_name") || "Kitchen",
      targetRound: options.targetRound ?? null,
      printedAt: printTimestamp(),
      resumed: options.resumed,
      reprint: options.reprint,
      station: options.station,
      change: options.change,
    });
    if (text === null) {
      console.log("No rounds to print");
      return { success: true };
    }
    return await sendToPrinter(target, text);
  } catch (error) {
    console.error("Print error:", error);
    return { success: false, error: error instanceof Error ? error.message : String(error) };
  }
}
