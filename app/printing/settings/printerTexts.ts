// Printer texts in the reader's language: station codes as stored, and the shell's fixed status phrases.
type Translate = (key: string) => string;

const STATIONS: Readonly<Record<string, string>> = {
  FRONT: "printer.front_desk",
  KITCHEN: "printer.kitchen",
  BAR: "printer.bar",
  DESSERT: "printer.dessert",
};

/** A station's name; a code set up elsewhere shows as stored, none as the general station. */
export function stationLabel(location: string | null | undefined, t: Translate): string {
  if (!location) return t("printer.location_general");
  const key = STATIONS[location];
  return key ? t(key) : location;
}

// The desktop shell words its status checks in English; the system's own reasons after them stay as given.
const SHELL_PHRASES: readonly [RegExp, (m: RegExpMatchArray, t: Translate) => string][] = [
  [/^Accepting connections on (.+)$/, (m, t) => t("printer.status_accepting").replace("{label}", m[1]!)],
  [/^Queue is not accepting jobs(: .*)?$/, (m, t) => t("printer.status_queue_not_accepting") + (m[1] ?? "")],
  [/^Queue is stopped(: .*)?$/, (m, t) => t("printer.status_queue_stopped") + (m[1] ?? "")],
  [/^Ready$/, (_m, t) => t("printer.status_ready")],
];

export function statusDetailText(detail: string, t: Translate): string {
  for (const [pattern, text] of SHELL_PHRASES) {
    const match = detail.match(pattern);
    if (match) return text(match, t);
  }
  return detail;
}
