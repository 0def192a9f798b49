export { formatMoney, toAmount } from "./money";
export { computeTaxLines, taxLineLabel, taxRate, type StoreTax, type TaxLine } from "./taxes";
