import { SelectBox } from "../../core";
import type { Station } from "../../data";

/**
 * Picks one of the store's stations, or none (`noneLabel`). Shown only once the store has stations or
 * the record still names one; a station no longer listed shows as none, as the backend routes it.
 */
export function StationPicker({ stations, value, noneLabel, label, onChange }: {
  stations: readonly Station[];
  value: string | null;
  noneLabel: string;
  label: string;
  onChange: (stationId: string | null) => void;
}) {
  if (stations.length === 0 && !value) return null;
  const options = [{ value: "", label: noneLabel }, ...stations.map((s) => ({ value: s.id, label: s.name }))];
  return (
    <div className="space-y-1.5" data-station-picker>
      <span className="text-sm font-medium">{label}</span>
      <SelectBox options={options} value={stations.some((s) => s.id === value) ? value : ""} onChange={(v) => onChange(v || null)} aria-label={label} />
    </div>
  );
}
