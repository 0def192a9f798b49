import { Banknote, CreditCard, QrCode, Wallet, type LucideIcon } from "lucide-react";

export type PaymentMethod = "CREDIT_CARD" | "CASH" | "QR_PAY" | "OTHER" | "SPLIT_BILL" | "TERMINAL_PAY";

/** The method grid, in order; "Other" has no catalogue entry and stays English. */
export const GRID_METHODS: readonly { code: PaymentMethod; icon: LucideIcon; labelKey: string | null }[] = [
  { code: "CREDIT_CARD", icon: CreditCard, labelKey: "checkout.credit_card" },
  { code: "CASH", icon: Banknote, labelKey: "checkout.cash" },
  { code: "QR_PAY", icon: QrCode, labelKey: "checkout.qr_pay" },
  { code: "OTHER", icon: Wallet, labelKey: null },
];

const LABEL_KEYS: Partial<Record<PaymentMethod, string>> = {
  CREDIT_CARD: "checkout.credit_card", CASH: "checkout.cash", QR_PAY: "checkout.qr_pay", SPLIT_BILL: "checkout.split_bill",
  TERMINAL_PAY: "checkout.terminal_method",
};

export const methodLabel = (method: PaymentMethod, t: (key: string) => string): string => {
  const key = LABEL_KEYS[method];
  if (key) return t(key);
  return method === "OTHER" ? "Other" : method;
};
