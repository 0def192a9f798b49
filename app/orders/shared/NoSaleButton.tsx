import { Vault } from "lucide-react";
import { toastStore, useI18n } from "../../core";
import { useMerchant } from "../../data";
import { openDrawerWithoutSale } from "../../printing";
import { IconButton } from "./pieces";
import { useConfirmRequest } from "./useConfirmRequest";

/** Opens the cash drawer without a sale, after staff confirm; the opening is logged on the server. */
export function NoSaleButton() {
  const { t } = useI18n();
  const { merchant } = useMerchant();
  const { ask, dialog } = useConfirmRequest();
  const open = async () => {
    if (!merchant?.id) return;
    const result = await openDrawerWithoutSale(merchant.id);
    if (result.opened) toastStore.show(t("drawer.opened"), "success");
    else toastStore.show(t("drawer.failed").replace("{error}", result.error), "error");
  };
  const confirm = () =>
    ask({ title: t("drawer.no_sale_confirm_title"), description: t("drawer.no_sale_confirm_desc"), confirmText: t("drawer.no_sale"), variant: "primary", run: open });
  return (
    <>
      <IconButton label={t("drawer.no_sale")} onClick={confirm}>
        <Vault className="size-4.5" />
      </IconButton>
      {dialog}
    </>
  );
}
