export { printKitchenOrder, type PrintingDataService } from "./kitchenPrint";
export type { KitchenRunOptions, KitchenRunResult } from "./kitchenRun";
export { printKitchenTicket, type KitchenTicketOptions } from "./kitchenTicket";
export { printReceipt, type ReceiptMerchant, type ReceiptOptions } from "./receipt";
export { selectKitchenPrinters, selectReceiptPrinters } from "./routing";
export { sendToPrinter } from "./sendToPrinter";
export { getSystemPrinterDetails, type SystemPrinter } from "./systemPrinters";
export { PrinterSettingsPage } from "./settings/PrinterSettingsPage";
export type { Printer, PrinterTarget, PrintOrder, SendResult } from "./types";
