import { useState } from "react";
import { useI18n } from "../i18n/i18n";
import { ConfirmDialog } from "../ui/ConfirmDialog";
import { closeWindow, useCloseGuard } from "./windowControls";

/** Closing a console that receives orders asks first, and says that they will not be heard. */
export function CloseConfirm() {
  const { t } = useI18n();
  const [asking, setAsking] = useState(false);
  useCloseGuard(() => setAsking(true));
  return (
    <ConfirmDialog
      open={asking}
      onOpenChange={setAsking}
      variant="danger"
      title={t("layout.close_confirm_title")}
      description={t("layout.close_confirm_desc")}
      confirmText={t("layout.close_confirm")}
      cancelText={t("layout.keep_open")}
      onConfirm={() => {
        setAsking(false);
        void closeWindow();
      }}
    />
  );
}
