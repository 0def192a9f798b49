import { useEffect, useState } from "react";
import { ConfirmDialog } from "../ui/ConfirmDialog";

interface ConfirmRequest {
  title: string;
  message: string;
  onConfirm: () => void;
  onCancel?: () => void;
}

declare global {
  interface Window {
    showConfirm?: (title: string, message: string, onConfirm: () => void, onCancel?: () => void) => void;
  }
}

export function ConfirmHost() {
  const [request, setRequest] = useState<ConfirmRequest | null>(null);
  const [open, setOpen] = useState(false);
  useEffect(() => {
    window.showConfirm = (title, message, onConfirm, onCancel) => {
      setRequest({ title, message, onConfirm, onCancel });
      setOpen(true);
    };
    return () => {
      delete window.showConfirm;
    };
  }, []);
  useEffect(() => {
    if (!open) return;
    const previous = document.body.style.overflow;
    document.body.style.overflow = "hidden";
    return () => {
      document.body.style.overflow = previous;
    };
  }, [open]);
  // Cancel, the overlay and Escape all arrive here as a close request.
  const finish = (action?: () => void) => {
    setOpen(false);
    action?.();
  };
  return (
    <ConfirmDialog
      open={open}
      onOpenChange={(next) => (next ? setOpen(true) : finish(request?.onCancel))}
      title={request?.title ?? ""}
      description={request?.message}
      cancelText="Cancel"
      confirmText="Confirm"
      onConfirm={() => finish(request?.onConfirm)}
    />
  );
}
