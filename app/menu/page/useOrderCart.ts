import { useSyncExternalStore } from "react";
import { orderCart, type CartState } from "../order/cart";

export const useOrderCart = (): CartState => useSyncExternalStore(orderCart.subscribe, orderCart.getState, orderCart.getState);
