import type { ReactNode } from "react";
import { Minus, Plus, StickyNote, Trash2 } from "lucide-react";
import { formatMoney } from "../../../shared/money";
import { cx } from "../../core";
import type { ShownTaxLine } from "../model";

export type Tone = "orange" | "blue" | "green" | "red" | "slate" | "yellow";

const TONES: Record<Tone, string> = {
  orange: "bg-orange-100 text-orange-700 dark:bg-orange-500/15 dark:text-orange-300",
  blue: "bg-blue-100 text-blue-700 dark:bg-blue-500/15 dark:text-blue-300",
  green: "bg-emerald-100 text-emerald-700 dark:bg-emerald-500/15 dark:text-emerald-300",
  red: "bg-red-100 text-red-700 dark:bg-red-500/15 dark:text-red-300",
  slate: "bg-slate-100 text-slate-600 dark:bg-slate-700/60 dark:text-slate-300",
  yellow: "bg-amber-100 text-amber-800 dark:bg-amber-500/15 dark:text-amber-300",
};

export function Pill({ tone, children, className }: { tone: Tone; children: ReactNode; className?: string }) {
  return (
    <span className={cx("inline-flex items-center gap-1 rounded-full px-2 py-0.5 text-[11px] font-bold tracking-wide whitespace-nowrap uppercase", TONES[tone], className)}>
      {children}
    </span>
  );
}

/** Subtotal, tax lines and the large total. */
export function AmountRows(props: { subtotalLabel: string; subtotal: unknown; taxLines: ShownTaxLine[]; totalLabel: string; total: unknown; symbol: string }) {
  const { subtotalLabel, subtotal, taxLines, totalLabel, total, symbol } = props;
  return (
    <div className="space-y-1.5 text-sm">
      <div className="flex justify-between text-slate-600 dark:text-slate-300">
        <span>{subtotalLabel}</span>
        <span data-subtotal className="tabular-nums">{formatMoney(subtotal, symbol)}</span>
      </div>
      {taxLines.map((line, i) => (
        <div key={i} data-tax-line className="flex justify-between text-slate-500 dark:text-slate-400">
          <span>{line.label}</span>
          <span className="tabular-nums">{formatMoney(line.amount, symbol)}</span>
        </div>
      ))}
      <div className="flex items-baseline justify-between border-t border-slate-200 pt-2 dark:border-slate-700">
        <span className="font-semibold">{totalLabel}</span>
        <span data-total className="text-2xl font-bold text-blue-600 tabular-nums dark:text-blue-400">{formatMoney(total, symbol)}</span>
      </div>
    </div>
  );
}

export function EmptyState({ icon, title, text }: { icon: ReactNode; title: string; text?: string }) {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-2 p-8 text-center text-slate-500 dark:text-slate-400">
      <div className="grid size-14 place-items-center rounded-2xl bg-slate-100 text-slate-400 dark:bg-slate-800 dark:text-slate-500">{icon}</div>
      <p className="mt-1 font-semibold text-slate-700 dark:text-slate-200">{title}</p>
      {text && <p className="text-sm">{text}</p>}
    </div>
  );
}

export function IconButton({ label, onClick, children, disabled }: { label: string; onClick: () => void; children: ReactNode; disabled?: boolean }) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      onClick={onClick}
      disabled={disabled}
      className="grid size-9 place-items-center rounded-xl text-slate-500 transition-colors hover:bg-slate-100 hover:text-slate-900 disabled:opacity-40 dark:text-slate-400 dark:hover:bg-slate-800 dark:hover:text-slate-100"
    >
      {children}
    </button>
  );
}

/** The small red-on-hover button that cancels one line of an order. */
export function CancelLineButton({ label, onClick, size }: { label: string; onClick: () => void; size: "size-7" | "size-8" }) {
  return (
    <button type="button" title={label} aria-label={label} onClick={onClick}
      className={cx("grid place-items-center rounded-lg text-slate-400 hover:bg-red-50 hover:text-red-600 dark:hover:bg-red-500/10", size)}>
      <Trash2 className="size-4" />
    </button>
  );
}

/** Minus, the quantity, plus; a line never goes below one. */
export function QuantityStepper(props: {
  quantity: number; disabled: boolean; onStep: (delta: 1 | -1) => void; decreaseLabel: string; increaseLabel: string;
}) {
  const { quantity, disabled, onStep, decreaseLabel, increaseLabel } = props;
  const button = "grid size-7 place-items-center rounded-lg border border-slate-200 text-slate-600 hover:bg-slate-100 disabled:opacity-40 dark:border-slate-700 dark:text-slate-300 dark:hover:bg-slate-800";
  return (
    <div data-stepper className="inline-flex items-center gap-2">
      <button type="button" aria-label={decreaseLabel} className={button} disabled={disabled || quantity <= 1} onClick={() => onStep(-1)}>
        <Minus className="size-3.5" />
      </button>
      <span data-quantity className="min-w-6 text-center text-sm font-semibold tabular-nums">{quantity}</span>
      <button type="button" aria-label={increaseLabel} className={button} disabled={disabled} onClick={() => onStep(1)}>
        <Plus className="size-3.5" />
      </button>
    </div>
  );
}

/** The note a round came with, where staff read the order. */
export function RoundNoteText({ round, note, label }: { round: number; note: string | null; label?: string }) {
  if (!note) return null;
  return (
    <p data-round-note={round} className="my-2 flex items-start gap-1.5 rounded-lg bg-orange-50 px-2.5 py-1.5 text-sm font-semibold text-orange-800 dark:bg-orange-500/10 dark:text-orange-200">
      <StickyNote className="mt-0.5 size-3.5 shrink-0" />
      <span className="whitespace-pre-line">{label ? `${label}: ${note}` : note}</span>
    </p>
  );
}
