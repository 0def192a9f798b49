import type { ReactNode } from "react";
import { cx } from "../../core";
import { TONE_CLASSES, type StatusTone } from "../model/status";

export function StatusChip({ tone, children, dot = false }: { tone: StatusTone; children: ReactNode; dot?: boolean }) {
  return (
    <span className={cx("inline-flex items-center gap-1 rounded-full px-2 py-0.5 text-xs font-semibold", TONE_CLASSES[tone].chip)}>
      {dot && <span className={cx("size-1.5 rounded-full", TONE_CLASSES[tone].dot)} />}
      {children}
    </span>
  );
}
