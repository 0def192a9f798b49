import { isSignedInRoute } from "../../core";

const CHECKOUT_ROUTE = "/checkout/:orderId";

/** Payment actions are offered only once the console serves the checkout page. */
export const checkoutOffered = (): boolean => isSignedInRoute(CHECKOUT_ROUTE);

export const checkoutPath = (orderId: string): string => `/checkout/${encodeURIComponent(orderId)}`;
