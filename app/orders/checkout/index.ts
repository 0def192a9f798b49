// Public surface of the checkout: the page (the route's default import) and its amount rules.
export { default } from "./CheckoutPage";
export { computeAmounts, type Amounts, type AmountInput, type SplitMode, type DiscountType } from "./amounts";
export { formatMoneyCompact, quickCashAmounts, sanitizeAmountInput } from "./cashInput";
