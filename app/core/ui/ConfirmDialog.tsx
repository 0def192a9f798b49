import type { ReactNode } from "react";
import { useI18n } from "../i18n/i18n";
import { Button } from "./Button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "./Dialog";
import { Spinner } from "./Loading";

export interface ConfirmDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description?: ReactNode;
  confirmText?: string;
  cancelText?: string;
  onConfirm: () => void;
  onCancel?: () => void;
  variant?: "primary" | "warning" | "danger";
  isLoading?: boolean;
}

export function ConfirmDialog(props: ConfirmDialogProps) {
  const { open, onOpenChange, title, description, confirmText, cancelText, onConfirm, onCancel, variant = "primary", isLoading = false } = props;
  const { t } = useI18n();
  const cancel = () => {
    onCancel?.();
    onOpenChange(false);
  };
  return (
    <Dialog open={open} onOpenChange={onOpenChange} dismissible={!isLoading}>
      <DialogContent className="max-w-md">
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          {description && <DialogDescription className="whitespace-pre-line">{description}</DialogDescription>}
        </DialogHeader>
        <DialogFooter>
          <Button variant="secondary" onClick={cancel} disabled={isLoading}>
            {cancelText ?? t("ui.cancel_default")}
          </Button>
          <Button variant={variant} onClick={onConfirm} disabled={isLoading}>
            {isLoading ? (
              <>
                <Spinner size="sm" color="white" />
                {t("ui.processing")}
              </>
            ) : (
              (confirmText ?? t("ui.confirm_default"))
            )}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

/** Where a delete stands: not asked, waiting for the answer, or running. */
export type DeleteStep = "ask" | "running" | null;

/** Asks before a delete, and stays open and busy while it runs. */
export function DeleteConfirmDialog({ step, onDismiss, title, description, onConfirm }: {
  step: DeleteStep; onDismiss: () => void; title: ReactNode; description: ReactNode; onConfirm: () => void;
}) {
  const { t } = useI18n();
  return (
    <ConfirmDialog
      open={step !== null}
      onOpenChange={(open) => !open && step !== "running" && onDismiss()}
      title={title}
      description={description}
      confirmText={t("common.delete")}
      cancelText={t("common.cancel")}
      variant="danger"
      isLoading={step === "running"}
      onConfirm={onConfirm}
    />
  );
}
