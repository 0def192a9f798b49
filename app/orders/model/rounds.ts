export interface RoundNotes {
  round_notes?: Record<string, unknown> | null;
  kitchen_notes?: string | null;
}

/**
 * The note that came with one round of an order. A copy stored before rounds kept their own notes has
 * only the order's text, which belongs to its first round.
 */
export function roundNote(order: RoundNotes, round: number): string | null {
  const note = order.round_notes ? order.round_notes[String(round)] : round === 1 ? order.kitchen_notes : null;
  return typeof note === "string" && note.trim() !== "" ? note : null;
}
