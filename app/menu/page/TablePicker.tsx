import { collator, cx, Dialog, DialogBody, DialogContent, DialogHeader, DialogTitle, useI18n } from "../../core";
import type { TableView } from "../../data";
import { shownStatus, tableStatusStyle, TONE_CLASSES } from "../../tables";

const SHAPES: Record<string, string> = { round: "rounded-full", rectangle: "rounded-lg w-20", bar: "rounded-md w-20 h-8" };

// The floor's own status model, so a table reads the same in the picker as on the floor.
const statusOf = (table: TableView) => {
  const style = tableStatusStyle(shownStatus(table));
  const { border, text } = TONE_CLASSES[style.tone];
  return { tone: cx(border, text), key: style.labelKey };
};

const byNumber = (a: TableView, b: TableView) =>
  collator(undefined, { numeric: true }).compare(String(a.table_number ?? ""), String(b.table_number ?? ""));

export function TablePicker({ open, tables, selectedId, onClose, onChoose }: {
  open: boolean; tables: TableView[]; selectedId: string; onClose: () => void; onChoose: (id: string) => void;
}) {
  const { t } = useI18n();
  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent onClose={onClose} className="max-w-2xl">
        <DialogHeader>
          <DialogTitle>{t("menu.select_table")}</DialogTitle>
        </DialogHeader>
        <DialogBody data-testid="table-picker" className="grid max-h-[60vh] grid-cols-[repeat(auto-fill,minmax(110px,1fr))] gap-3 overflow-y-auto">
          {[...tables].sort(byNumber).map((table) => {
            const status = statusOf(table);
            const usable = table.is_active !== false;
            return (
              <button
                key={table.id}
                type="button"
                data-table-number={table.table_number}
                disabled={!usable}
                onClick={() => onChoose(table.id)}
                className={cx(
                  "flex flex-col items-center gap-1 rounded-2xl border border-slate-200 p-3 transition dark:border-slate-700",
                  usable ? "hover:bg-slate-50 dark:hover:bg-slate-800" : "opacity-40",
                  table.id === selectedId && "ring-2 ring-blue-500",
                )}
              >
                <span className={cx("grid size-12 place-items-center border-2 font-bold", SHAPES[String(table.table_shape)] ?? "rounded-lg", status.tone)}>
                  {table.table_number}
                </span>
                {table.local && <span className="max-w-full truncate text-xs text-slate-500 dark:text-slate-400">{table.local}</span>}
                <span className={cx("text-[11px] font-bold uppercase", status.tone)}>{t(status.key)}</span>
              </button>
            );
          })}
        </DialogBody>
      </DialogContent>
    </Dialog>
  );
}
