import { useNavigate } from "react-router";
import { isSignedInRoute } from "../../core";
import { checkoutOffered, checkoutPath } from "../../orders";

const MENU_ROUTE = "/menu";

/**
 * Taking an order and settling a table lead to the menu and checkout pages; each is offered only once
 * the console serves that page, so no action leads to a missing one.
 */
export function useTableNavigation() {
  const navigate = useNavigate();
  return {
    takeOrder: isSignedInRoute(MENU_ROUTE)
      ? (tableId: string) => navigate(`${MENU_ROUTE}?tableId=${encodeURIComponent(tableId)}`, { state: { tableId } })
      : null,
    payNow: checkoutOffered() ? (sessionId: string) => navigate(checkoutPath(sessionId)) : null,
  };
}
