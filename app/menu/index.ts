// Public surface of the menu subsystem: the one order cart, started with the console.
import { api, onChangeRefused } from "../data";
import { orderCart } from "./order/cart";
import { restoreRefusedOrder } from "./order/refusedOrders";

export { orderCart, type CartState, type OrderCart } from "./order/cart";
export type { CartLine, CartModifier } from "../../shared/menu/lines";

let started = false;

/** Empties the cart when the account signs out and takes back the lines of refused staff orders. */
export function startOrderCart(): void {
  if (started) return;
  started = true;
  api.onSignedOut(() => orderCart.reset());
  onChangeRefused((refused) => restoreRefusedOrder(orderCart, refused));
}
