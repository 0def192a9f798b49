import { SelectBox } from "../../core";
import type { Station } from "../../data";

/**
 * Picks one entry of a store's list (stations, courses), or none (`noneLabel`). Shown only once the
 * store has entries or the record still names one; an entry no longer listed shows as none, as the
 * backend treats it.
 */
export function StationPicker({ stations, value, noneLabel, label, onChange, kind = "station" }: {
  stations: readonly Station[];
  value: string | null;
  noneLabel: string;
  label: string;
  onChange: (stationId: string | null) => void;
  kind?: string;
}) {
  if (stations.length === 0 && !value) return null;
  const options = [{ value: "", label: noneLabel }, ...stations.map((s) => ({ value: s.id, label: s.name }))];
  return (
    <div className="space-y-1.5" data-list-picker={kind} data-station-picker={kind === "station" || undefined}>
      <span className="text-sm font-medium">{label}</span>
      <SelectBox options={options} value={stations.some((s) => s.id === value) ? value : ""} onChange={(v) => onChange(v || null)} aria-label={label} />
    </div>
  );
}
