import type { Printer, PrintOrderLine } from "./types";

/** The lines of one round that go to one station; `stationId` "" is the store's default station. */
export interface StationPart {
  stationId: string;
  stationName: string | null;
  lines: PrintOrderLine[];
}

/** The station a line was routed to when it was ordered; "" for none. */
export const lineStation = (line: PrintOrderLine): string => String(line.station_id ?? "").trim();

/** The lines split by station, stations in the order their first line came. */
export function stationParts(lines: readonly PrintOrderLine[]): StationPart[] {
  const parts = new Map<string, StationPart>();
  for (const line of lines) {
    const stationId = lineStation(line);
    const part = parts.get(stationId) ?? { stationId, stationName: null, lines: [] };
    part.stationName ??= stationId ? String(line.station_name ?? "").trim() || null : null;
    part.lines.push(line);
    parts.set(stationId, part);
  }
  return [...parts.values()];
}

/**
 * The printers, among those a run selected, that take a station's tickets: the station's own and
 * those serving every station (no station set). A station nobody serves goes to all of them, so a
 * line is never left unprinted because its station has no printer.
 */
export function stationPrinters<P extends Printer>(stationId: string, printers: readonly P[]): P[] {
  const serving = printers.filter((p) => {
    const own = String(p.station_id ?? "").trim();
    return own === "" || own === stationId;
  });
  return serving.length > 0 ? serving : [...printers];
}
