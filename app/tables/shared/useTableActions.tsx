import { useState } from "react";
import { ConfirmDialog, toastStore, useI18n } from "../../core";
import type { PosTable } from "../../data";
import { FAILURE_KEYS, runTableAction, type TableAction } from "./tableActions";

/**
 * The reserve, unreserve and reset actions of a table view: one busy flag for the three, the reset's
 * confirmation, and the failure toast. `onDone` hears of each success with the row the backend returned.
 */
export function useTableActions(tableId: string | undefined, onDone: (action: TableAction, row: PosTable | null) => void) {
  const { t } = useI18n();
  const [busy, setBusy] = useState(false);
  const [confirming, setConfirming] = useState(false);

  const run = async (action: TableAction) => {
    if (!tableId || busy) return;
    setBusy(true);
    const outcome = await runTableAction(action, tableId);
    setBusy(false);
    if (outcome.ok) {
      if (action === "reset") setConfirming(false);
      onDone(action, outcome.row);
    } else {
      toastStore.show(outcome.message ?? t(FAILURE_KEYS[action]), "error");
    }
  };

  const resetDialog = (
    <ConfirmDialog
      open={confirming}
      onOpenChange={(open) => !busy && setConfirming(open)}
      title={t("tables.reset_confirm_title")}
      description={t("tables.reset_confirm_desc")}
      confirmText={t("tables.reset")}
      cancelText={t("common.cancel")}
      variant="danger"
      isLoading={busy}
      onConfirm={() => void run("reset")}
    />
  );

  return { busy, run, askReset: () => setConfirming(true), resetDialog };
}
