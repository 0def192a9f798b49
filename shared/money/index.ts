// Money for both front ends and the printed paper: amounts and cents, display, tax lines, shares.
export { fromCents, roundHalfAway, subtotalOf, toAmount, toCents } from "./amounts";
export { currencySymbolFor, formatMoney, formatMoneyCompact, localeMoneyFormat } from "./format";
export { computeTaxLines, taxLineLabel, taxRate, type StoreTax, type TaxLine } from "./taxes";
export { allocate } from "./shares";
