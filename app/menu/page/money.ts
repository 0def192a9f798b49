/** Symbol then two decimals; "0.00" for anything that is not a finite number. */
export const money = (amount: number, symbol: string): string => symbol + (Number.isFinite(amount) ? amount : 0).toFixed(2);
