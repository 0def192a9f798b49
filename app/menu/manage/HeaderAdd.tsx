import { useEffect, useRef } from "react";
import { Button, useI18n, useMerchantHeaderActions } from "../../core";

/** The header's "+ Add" button while the page is shown. */
export function useHeaderAdd(active: boolean, onAdd: () => void) {
  const { t } = useI18n();
  const { setHeaderComponent } = useMerchantHeaderActions();
  const handler = useRef(onAdd);
  handler.current = onAdd;
  useEffect(() => {
    if (!active) return;
    setHeaderComponent(<Button onClick={() => handler.current()} data-header-add>{t("common.add_new")}</Button>);
    return () => setHeaderComponent(null);
  }, [active, setHeaderComponent, t]);
}
