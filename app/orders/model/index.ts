export { formatMoney, fromCents, roundHalfAway, toAmount, toCents } from "./money";
export { computeTaxLines, taxLineLabel, taxRate, type StoreTax, type TaxLine } from "./taxes";
export * from "./status";
export * from "./time";
export * from "./numbers";
export * from "./board";
export * from "./amounts";
export { changeOrderStatus, type ConfirmRequest, type StatusChangeMember, type StatusChangeDeps } from "./changeOrderStatus";
export { roundNote, type RoundNotes } from "./rounds";
