import { formatStoreTime } from "../core/config/storeTime";
import type { PrintOrderLine } from "./types";

/** The only ESC/POS commands the console sends; the shell encodes the text and passes bytes through. */
export const ESC_POS = {
  init: "\x1b@",
  centre: "\x1ba\x01",
  left: "\x1ba\x00",
  right: "\x1ba\x02",
  boldOn: "\x1bE\x01",
  boldOff: "\x1bE\x00",
  doubleSize: "\x1d!\x11",
  normalSize: "\x1d!\x00",
  feed: "\n\n\n",
  cut: "\x1dV\x00",
  /**
   * ESC p m t1 t2: pulse the drawer kick-out connector pin 2 for 25 × 2 ms, then rest 120 × 2 ms. Every
   * byte stays below 0x80, so no character set can change it on the way to the printer.
   */
  drawerPulse: "\x1bp\x00\x19\x78",
} as const;

export const SEPARATOR = "-".repeat(48);

export { shortOrderNumber } from "../orders/model/numbers";

export function isCancelled(line: PrintOrderLine): boolean {
  return String(line.preparation_status ?? "").toUpperCase() === "CANCELLED";
}

/** Ordering round of a line; a missing or zero round is the first one. */
export function lineRound(line: PrintOrderLine): number {
  return Number(line.submission_round) || 1;
}

/** The current moment as printed on tickets: in the store's zone and the interface language's format. */
export function printTimestamp(): string {
  return formatStoreTime(new Date(), "datetime");
}
