import { useCallback, useState } from "react";
import { ConfirmDialog, useI18n } from "../../core";
import type { ConfirmRequest } from "../model";

/** One confirmation at a time for a view; the dialog stays busy while the confirmed action runs. */
export function useConfirmRequest() {
  const { t } = useI18n();
  const [request, setRequest] = useState<ConfirmRequest | null>(null);
  const [open, setOpen] = useState(false);
  const [running, setRunning] = useState(false);
  const ask = useCallback((next: ConfirmRequest) => {
    setRequest(next);
    setOpen(true);
  }, []);
  const run = async () => {
    if (!request) return;
    setRunning(true);
    try {
      await request.run();
    } finally {
      setRunning(false);
      setOpen(false);
    }
  };
  const dialog = (
    <ConfirmDialog
      open={open}
      onOpenChange={setOpen}
      title={request?.title ?? ""}
      description={request?.description}
      confirmText={request?.confirmText}
      cancelText={request?.dismissText ?? t("common.cancel")}
      variant={request?.variant}
      isLoading={running}
      onConfirm={() => void run()}
    />
  );
  return { ask, dialog };
}
