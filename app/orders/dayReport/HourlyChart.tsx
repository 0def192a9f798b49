import { formatMoney } from "../../../shared/money";

interface Hour {
  hour: number;
  amount: number;
}

const WIDTH = 960;
const HEIGHT = 200;
const PAD = { left: 56, right: 8, top: 12, bottom: 28 };

/** A round ceiling for the axis: 1, 2 or 5 times a power of ten. */
export function axisTop(max: number): number {
  if (!(max > 0)) return 1;
  const power = 10 ** Math.floor(Math.log10(max));
  return ([1, 2, 5, 10].find((step) => step * power >= max) ?? 10) * power;
}

/** Sales per hour of the business day as bars; a few bars need no charting library. */
export function HourlyChart({ hours, symbol, label }: { hours: readonly Hour[]; symbol: string; label: string }) {
  const top = axisTop(Math.max(0, ...hours.map((h) => h.amount)));
  const plotW = WIDTH - PAD.left - PAD.right;
  const plotH = HEIGHT - PAD.top - PAD.bottom;
  const slot = plotW / 24;
  const y = (amount: number) => PAD.top + plotH - (amount / top) * plotH;
  return (
    <svg viewBox={`0 0 ${WIDTH} ${HEIGHT}`} role="img" aria-label={label} data-testid="hourly-chart" className="h-auto w-full text-slate-400 dark:text-slate-500">
      {[0, 0.5, 1].map((f) => (
        <g key={f}>
          <line x1={PAD.left} x2={WIDTH - PAD.right} y1={y(top * f)} y2={y(top * f)} stroke="currentColor" strokeOpacity={0.3} strokeDasharray={f ? "4 4" : undefined} />
          <text x={PAD.left - 6} y={y(top * f) + 4} textAnchor="end" fontSize={11} fill="currentColor">{formatMoney(top * f, symbol)}</text>
        </g>
      ))}
      {hours.map((h) => (
        <g key={h.hour}>
          {h.amount > 0 && (
            <rect data-hour={h.hour} x={PAD.left + h.hour * slot + 3} width={slot - 6} y={y(h.amount)} height={PAD.top + plotH - y(h.amount)} rx={3} className="fill-blue-500 dark:fill-blue-400">
              <title>{`${String(h.hour).padStart(2, "0")}:00 ${formatMoney(h.amount, symbol)}`}</title>
            </rect>
          )}
          {h.hour % 3 === 0 && (
            <text x={PAD.left + h.hour * slot + slot / 2} y={HEIGHT - 8} textAnchor="middle" fontSize={11} fill="currentColor">{String(h.hour).padStart(2, "0")}</text>
          )}
        </g>
      ))}
    </svg>
  );
}
