import type { LucideIcon } from "lucide-react";
import { RotateCw } from "lucide-react";
import { useNavigate } from "react-router";
import { useI18n } from "../../core";
import { NoSaleButton } from "./NoSaleButton";
import { IconButton } from "./pieces";

/** The orders views' header buttons: switch to the other view, refresh, and open the drawer without a sale. */
export function OrdersHeaderActions({ switchLabel, SwitchIcon, to, onRefresh }: {
  switchLabel: string;
  SwitchIcon: LucideIcon;
  to: string;
  onRefresh: () => void;
}) {
  const { t } = useI18n();
  const navigate = useNavigate();
  return (
    <div className="flex items-center gap-1">
      <IconButton label={switchLabel} onClick={() => navigate(to)}>
        <SwitchIcon className="size-4.5" />
      </IconButton>
      <IconButton label={t("common.refresh")} onClick={onRefresh}>
        <RotateCw className="size-4.5" />
      </IconButton>
      <NoSaleButton />
    </div>
  );
}
