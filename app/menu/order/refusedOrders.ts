import type { RefusedChange } from "../../data";
import type { OrderCart } from "./cart";
import type { CartLine } from "../../../shared/menu/lines";

/** What a queued staff order keeps so that a later refusal gives its lines back. */
export interface StaffOrderContext {
  merchantId: string;
  lines: CartLine[];
}

const isContext = (v: unknown): v is StaffOrderContext =>
  !!v && typeof v === "object" && typeof (v as StaffOrderContext).merchantId === "string" && Array.isArray((v as StaffOrderContext).lines);

/**
 * A queued staff order the server refused puts its lines back in the cart (the sync engine has
 * already told staff why), unless the cart now belongs to another store.
 */
export function restoreRefusedOrder(cart: OrderCart, refused: RefusedChange): void {
  const context = refused.entry.context;
  if (refused.entry.table_name !== "merchant_create_order" || !isContext(context)) return;
  const owner = cart.getState().merchantId;
  if (owner && owner !== context.merchantId) return;
  cart.bindStore(context.merchantId);
  for (const { quantity, ...line } of context.lines) cart.addItem(line, quantity);
}
