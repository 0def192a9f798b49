import type { DinerOrder } from "./types";

/** Where one round stands, in the order a diner follows it. */
export const STAGES = ["received", "confirmed", "preparing", "ready", "completed"] as const;
export type RoundStage = (typeof STAGES)[number] | "cancelled";

const DONE = new Set(["READY", "SERVED"]);

/**
 * A round is ready once the kitchen bumped all its lines, being prepared once it started any, and
 * confirmed when staff confirmed the order after it arrived: a later round reopens the order for
 * staff without taking the earlier rounds back.
 */
export function roundStage(order: DinerOrder, round: number): RoundStage {
  if (order.status === "CANCELLED") return "cancelled";
  const lines = order.lines.filter((l) => l.submission_round === round && l.preparation_status !== "CANCELLED");
  if (lines.length === 0) return "cancelled";
  if (order.status === "COMPLETED") return "completed";
  const states = lines.map((l) => l.preparation_status ?? "PENDING");
  if (states.every((s) => DONE.has(s))) return "ready";
  if (states.some((s) => s === "PREPARING" || DONE.has(s))) return "preparing";
  const sent = lines.reduce((latest, l) => (l.submitted_at && l.submitted_at > latest ? l.submitted_at : latest), "");
  if (order.status === "CONFIRMED" || (order.confirmed_at && order.confirmed_at >= sent)) return "confirmed";
  return "received";
}
