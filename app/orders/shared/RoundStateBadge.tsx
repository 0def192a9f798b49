import { useI18n } from "../../core";
import { roundState, type CourseLine, type RoundState } from "../model";
import { Pill, type Tone } from "./pieces";

const LOOKS: Record<RoundState, { key: string; tone: Tone }> = {
  held: { key: "rounds.held", tone: "orange" },
  ready: { key: "orders.ready_to_serve", tone: "yellow" },
  served: { key: "rounds.served", tone: "green" },
};

/** Marks a round held, ready to serve or served, as the kitchen display and the floor see it. */
export function RoundStateBadge({ lines }: { lines: readonly CourseLine[] }) {
  const { t } = useI18n();
  const state = roundState(lines);
  if (!state) return null;
  return <span data-round-state={state}><Pill tone={LOOKS[state].tone}>{t(LOOKS[state].key)}</Pill></span>;
}
