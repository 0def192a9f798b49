import { useEffect, useRef, type ReactNode } from "react";
import { MAX_QUANTITY } from "../cart";

/** A bottom sheet in a modal dialog: reachable with one thumb, closed by its button, Escape or the backdrop. */
export function Sheet({ title, closeLabel, onClose, children, footer }: {
  title: string;
  closeLabel: string;
  onClose: () => void;
  children: ReactNode;
  footer?: ReactNode;
}) {
  const dialog = useRef<HTMLDialogElement>(null);
  useEffect(() => {
    const d = dialog.current;
    if (d && !d.open) d.showModal();
  }, []);
  return (
    <dialog
      ref={dialog}
      aria-label={title}
      onCancel={(e) => {
        e.preventDefault();
        onClose();
      }}
      onClick={(e) => e.target === dialog.current && onClose()}
      className="m-0 mt-auto flex max-h-[92dvh] w-full max-w-none flex-col rounded-t-2xl bg-white p-0 text-stone-900 backdrop:bg-black/50 dark:bg-stone-900 dark:text-stone-100"
    >
      <header className="flex items-center justify-between border-b border-stone-200 px-4 py-2 dark:border-stone-700">
        <h2 className="text-lg font-semibold">{title}</h2>
        <button type="button" onClick={onClose} className="h-11 min-w-11 rounded-full px-3 text-2xl" aria-label={closeLabel}>
          ×
        </button>
      </header>
      <div className="flex-1 overflow-y-auto px-4 py-3">{children}</div>
      {footer && <footer className="border-t border-stone-200 p-3 dark:border-stone-700">{footer}</footer>}
    </dialog>
  );
}

export function Stepper({ value, onChange, decreaseLabel, increaseLabel, min = 0 }: {
  value: number;
  onChange: (next: number) => void;
  decreaseLabel: string;
  increaseLabel: string;
  min?: number;
}) {
  const button = "h-11 w-11 rounded-full border border-stone-300 text-xl font-semibold disabled:opacity-40 dark:border-stone-600";
  return (
    <div className="flex items-center gap-2">
      <button type="button" className={button} aria-label={decreaseLabel} disabled={value <= min} onClick={() => onChange(value - 1)}>
        −
      </button>
      <span className="w-8 text-center text-lg tabular-nums" aria-live="polite">{value}</span>
      <button type="button" className={button} aria-label={increaseLabel} disabled={value >= MAX_QUANTITY} onClick={() => onChange(value + 1)}>
        +
      </button>
    </div>
  );
}
