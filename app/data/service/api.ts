import { readAlertRepeat, saveAlertRepeat, standingAlerts } from "../live/alerts";
import { readKitchenStation, saveKitchenStation } from "./kitchenScreen";
import { getHomeStats } from "./homeStats";
import { uploadItemImage, uploadItemThumbnail, uploadMerchantImage } from "./images";
import { getActiveLanguages } from "./languages";
import * as itemDetail from "./itemDetail";
import * as menu from "./menu";
import * as orders from "./orders";
import * as owedPayments from "./owedPayments";
import * as owedPrints from "./owedPrints";
import * as owedReceipts from "./owedReceipts";
import * as owedWork from "./owedWork";
import * as pos from "./pos";
import * as printers from "./printers";
import * as reports from "./reports";
import * as session from "./session";
import * as tables from "./tables";
import * as translations from "./translations";

/** The one data service of the console (also published as `window.api`). */
export const api = {
  getClient: session.getClient,
  getSession: session.getSession,
  checkAuth: session.checkAuth,
  syncMerchantData: session.syncMerchantData,
  ensureMerchantProfile: session.ensureMerchantProfile,
  reloadMerchantProfile: session.reloadMerchantProfile,
  updateMerchantProfile: session.updateMerchantProfile,
  logout: session.logout,
  onSignedOut: session.onSignedOut,
  applyStoreTemplate: session.applyStoreTemplate,
  resetMyStore: session.resetMyStore,
  getHomeStats,

  /** Staff opened the order or request a standing alert is about. */
  acknowledgeAlert: (id: string) => standingAlerts.acknowledge(id),
  readAlertRepeat,
  saveAlertRepeat,
  readKitchenStation,
  saveKitchenStation,

  getOrders: orders.getOrders,
  getLocalOrder: orders.getLocalOrder,
  updateOrderStatus: orders.updateOrderStatus,
  cancelOrder: orders.cancelOrder,
  processOrderPayment: orders.processOrderPayment,
  getCheckoutOrder: orders.getCheckoutOrder,
  getOrderPayments: orders.getOrderPayments,
  confirmOwedPayment: orders.confirmOwedPayment,
  markOwedDrawerOpened: owedPayments.markOwedDrawerOpened,
  markOwedReceiptsPrinted: owedPayments.markOwedReceiptsPrinted,
  resetPaidTable: owedPayments.resetPaidTable,
  runOwedTableReset: owedPayments.runOwedTableReset,
  getSquareDeviceId: orders.getSquareDeviceId,
  updateOrderItemQuantities: orders.updateOrderItemQuantities,
  merchantCreateOrder: orders.merchantCreateOrder,
  pushOrderToSquare: orders.pushOrderToSquare,
  cancelTerminalCheckout: orders.cancelTerminalCheckout,
  getOverpayments: orders.getOverpayments,
  updateOrderItemPreparationStatus: orders.updateOrderItemPreparationStatus,
  cancelOrderItem: orders.cancelOrderItem,
  updateOrderLastPrintedRound: orders.updateOrderLastPrintedRound,
  bumpKitchenRound: orders.bumpKitchenRound,
  fireCourse: orders.fireCourse,
  serveReadyLines: orders.serveReadyLines,

  getDayReport: reports.getDayReport,

  oweKitchenPrint: owedPrints.oweKitchenPrint,
  getOwedPrints: owedPrints.getOwedPrints,
  getOwedPrint: owedPrints.getOwedPrint,
  rememberOwedRounds: owedPrints.rememberOwedRounds,
  markOwedPrintSent: owedPrints.markOwedPrintSent,
  clearOwedPrint: owedPrints.clearOwedPrint,
  recordPrintFailures: owedPrints.recordPrintFailures,
  redirectOwedPrint: owedPrints.redirectOwedPrint,
  claimPrintedRound: owedPrints.claimPrintedRound,

  queueFailedReceipt: owedReceipts.queueFailedReceipt,
  redirectFailedReceipt: owedReceipts.redirectFailedReceipt,

  getOwedWork: owedWork.getOwedWork,
  recordOwedFailure: owedWork.recordOwedFailure,
  clearOwedWork: owedWork.clearOwedWork,
  dismissOwedWork: owedWork.dismissOwedWork,
  isOwedWorkHeld: owedWork.isOwedWorkHeld,

  getTables: tables.getTables,
  getTableByToken: tables.getTableByToken,
  getTableById: tables.getTableById,
  createTable: tables.createTable,
  updateTable: tables.updateTable,
  reserveTable: tables.reserveTable,
  unreserveTable: tables.unreserveTable,
  resetTable: tables.resetTable,
  moveTable: tables.moveTable,
  mergeTables: tables.mergeTables,
  getSessionOrder: tables.getSessionOrder,
  updateServiceRequestStatus: tables.updateServiceRequestStatus,

  getPrinters: printers.getPrinters,
  syncPrinters: printers.syncPrinters,
  createPrinter: printers.createPrinter,
  updatePrinter: printers.updatePrinter,
  deletePrinter: printers.deletePrinter,
  recordNoSale: printers.recordNoSale,

  invalidateMenuCache: menu.invalidateMenuCache,
  getCategories: menu.getCategories,
  updateCategoriesOrder: menu.updateCategoriesOrder,
  createCategory: menu.createCategory,
  updateCategory: menu.updateCategory,
  getItems: menu.getItems,
  getItem: menu.getItem,
  getLocalItemDetail: itemDetail.getLocalItemDetail,
  readLocalItemDetail: itemDetail.readLocalItemDetail,
  createItem: menu.createItem,
  updateItem: menu.updateItem,
  getModifierGroups: menu.getModifierGroups,
  upsertModifierGroup: menu.upsertModifierGroup,
  upsertModifierOption: menu.upsertModifierOption,
  saveModifierGroupTranslations: menu.saveModifierGroupTranslations,
  saveModifierOptionTranslations: menu.saveModifierOptionTranslations,
  deleteModifierGroup: menu.deleteModifierGroup,
  deleteModifierOption: menu.deleteModifierOption,
  linkItemModifierGroup: menu.linkItemModifierGroup,
  unlinkItemModifierGroup: menu.unlinkItemModifierGroup,

  generateTranslations: translations.generateTranslations,
  saveItemTranslations: translations.saveItemTranslations,
  getItemTranslations: translations.getItemTranslations,
  saveCategoryTranslations: translations.saveCategoryTranslations,
  getCategoryTranslations: translations.getCategoryTranslations,

  uploadMerchantImage,
  getActiveLanguages,
  uploadItemImage,
  uploadItemThumbnail,

  _invokeSquareAuth: pos._invokeSquareAuth,
  getSquareConnectUrl: pos.getSquareConnectUrl,
  getSquareIntegrationStatus: pos.getSquareIntegrationStatus,
  disconnectSquare: pos.disconnectSquare,
  syncSquareCatalog: pos.syncSquareCatalog,
  listSquareDevices: pos.listSquareDevices,
  saveSquareDeviceId: pos.saveSquareDeviceId,
  startSquarePairing: pos.startSquarePairing,
  getSquarePairing: pos.getSquarePairing,
};

export type DataService = typeof api;

declare global {
  interface Window {
    api?: DataService;
  }
}
