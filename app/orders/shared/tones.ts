import type { Tone } from "./pieces";

/** Status colours of the orders list and its embedded page. */
export const LIST_TONES: Record<string, Tone> = { PENDING: "blue", CONFIRMED: "orange", CANCELLED: "red" };
