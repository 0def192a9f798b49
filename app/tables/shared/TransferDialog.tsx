import { useState } from "react";
import { ArrowRightLeft, Combine } from "lucide-react";
import { Button, cx, Dialog, DialogBody, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Spinner, tableLabel, toastStore, useI18n } from "../../core";
import { api, invalidate, type TableView } from "../../data";
import { StatusChip } from "../drawing/StatusChip";
import { shownStatus, tableStatusStyle } from "../model/status";
import { transferTargets, type TransferKind } from "../model/transfer";

const TEXTS: Record<TransferKind, { title: string; desc: string; empty: string; confirm: string; done: string; failed: string }> = {
  move: { title: "tables.move_title", desc: "tables.move_desc", empty: "tables.no_free_tables", confirm: "tables.move", done: "tables.moved_to", failed: "tables.failed_move" },
  merge: { title: "tables.merge_title", desc: "tables.merge_desc", empty: "tables.no_tables_to_merge", confirm: "tables.merge", done: "tables.merged_from", failed: "tables.failed_merge" },
};

const CALLS: Record<TransferKind, (from: string, to: string) => Promise<{ error: unknown }>> = {
  move: (from, to) => api.moveTable(from, to),
  merge: (from, to) => api.mergeTables(from, to),
};

const messageOf = (error: unknown): string | null => {
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === "string" && message ? message : null;
};

/**
 * Chooses the table a party moves to, or the table whose bill joins this one, from the tables the
 * rule allows, and runs the change on the backend. `onDone` hears of the table chosen.
 */
/** "Move table" and "Merge with…", the two ways a seated party changes tables; the caller lays them out. */
export function TransferButtons({ onChoose }: { onChoose: (kind: TransferKind) => void }) {
  const { t } = useI18n();
  return (
    <>
      <Button variant="secondary" className="flex-1" data-move-table onClick={() => onChoose("move")}>
        <ArrowRightLeft className="size-4" />
        {t("tables.move_table")}
      </Button>
      <Button variant="secondary" className="flex-1" data-merge-table onClick={() => onChoose("merge")}>
        <Combine className="size-4" />
        {t("tables.merge_with")}
      </Button>
    </>
  );
}

export function TransferDialog({ kind, table, tables, onClose, onDone }: {
  kind: TransferKind | null;
  table: TableView;
  tables: readonly TableView[];
  onClose: () => void;
  onDone: (kind: TransferKind, target: TableView) => void;
}) {
  const { t } = useI18n();
  const [chosen, setChosen] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const texts = TEXTS[kind ?? "move"];
  const targets = kind ? transferTargets(kind, table, tables) : [];
  const target = targets.find((candidate) => candidate.id === chosen) ?? null;

  const close = () => {
    if (busy) return;
    setChosen(null);
    onClose();
  };
  const confirm = async () => {
    if (!kind || !target || busy) return;
    setBusy(true);
    const { error } = await CALLS[kind](table.id, target.id).catch((failure: unknown) => ({ error: failure }));
    setBusy(false);
    if (error) return toastStore.show(messageOf(error) ?? t(texts.failed), "error");
    invalidate("tables");
    invalidate("orders");
    toastStore.show(tableLabel(t(texts.done), String(target.table_number)), "success");
    setChosen(null);
    onDone(kind, target);
  };

  return (
    <Dialog open={!!kind} onOpenChange={(open) => !open && close()} dismissible={!busy}>
      <DialogContent onClose={close} className="max-w-md">
        <div data-transfer-dialog={kind ?? undefined}>
          <DialogHeader>
            <DialogTitle>{tableLabel(t(texts.title), String(table.table_number))}</DialogTitle>
            <DialogDescription>{t(texts.desc)}</DialogDescription>
          </DialogHeader>
          <DialogBody>
            {targets.length === 0 ? (
              <p className="py-6 text-center text-sm text-slate-500 dark:text-slate-400">{t(texts.empty)}</p>
            ) : (
              <div role="radiogroup" aria-label={tableLabel(t(texts.title), String(table.table_number))} className="grid grid-cols-3 gap-2">
                {targets.map((candidate) => {
                  const style = tableStatusStyle(shownStatus(candidate));
                  const picked = candidate.id === chosen;
                  return (
                    <button key={candidate.id} type="button" role="radio" aria-checked={picked} data-transfer-target={candidate.table_number}
                      disabled={busy} onClick={() => setChosen(candidate.id)}
                      className={cx("flex flex-col items-center gap-1 rounded-xl border-2 px-2 py-3 text-sm font-semibold transition-colors",
                        picked ? "border-blue-600 bg-blue-50 text-blue-700 dark:bg-blue-500/15 dark:text-blue-200"
                          : "border-slate-200 hover:border-slate-300 dark:border-slate-700 dark:hover:border-slate-500")}>
                      <span className="text-base">{candidate.table_number}</span>
                      {candidate.local && <span className="text-xs font-normal text-slate-500 dark:text-slate-400">{candidate.local}</span>}
                      <StatusChip tone={style.tone}>{t(style.labelKey)}</StatusChip>
                    </button>
                  );
                })}
              </div>
            )}
          </DialogBody>
          <DialogFooter>
            <Button variant="secondary" onClick={close} disabled={busy}>{t("common.cancel")}</Button>
            <Button data-transfer-confirm onClick={() => void confirm()} disabled={busy || !target}>
              {busy && <Spinner size="sm" color="white" />}
              {t(texts.confirm)}
            </Button>
          </DialogFooter>
        </div>
      </DialogContent>
    </Dialog>
  );
}
