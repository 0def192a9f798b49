import { useEffect, useRef } from "react";
import { Button, useMerchantHeaderActions } from "../../core";

/** The header's "+ Add" button while the page is shown. */
export function useHeaderAdd(active: boolean, onAdd: () => void) {
  const { setHeaderComponent } = useMerchantHeaderActions();
  const handler = useRef(onAdd);
  handler.current = onAdd;
  useEffect(() => {
    if (!active) return;
    setHeaderComponent(<Button onClick={() => handler.current()} data-header-add>+ Add</Button>);
    return () => setHeaderComponent(null);
  }, [active, setHeaderComponent]);
}
