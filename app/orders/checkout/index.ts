// Public surface of the checkout: the page, the default import of its routes. Other views reach it only
// through `/checkout/:orderId` (see ../shared/checkout.ts).
export { default } from "./CheckoutPage";
