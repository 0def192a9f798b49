// Public surface of the offline data subsystem: pages use `api` and the hooks; boot and layout use the rest.
export { api, type DataService } from "./service/api";
export { useMerchant, useOrders, useTables, useHomeStats, useFirstLoadGate, type UseOrdersOptions } from "./hooks/reloadHooks";
export { useServiceRequests, useCategories, useItems, usePrinters, useModifierGroups } from "./hooks/listHooks";
export { useLocalLiveQuery, type LiveQueryOptions } from "./hooks/useLocalLiveQuery";
export { useOfflineReady } from "./hooks/useOfflineReady";
export { invalidate, INVALIDATION_LISTS, type InvalidationList } from "./hooks/events";
export { ListsShown } from "./hooks/listsShown";
export {
  catchUpRemoteChanges, fetchRemoteChanges, forceSyncBaseData, forceSyncOperationalData, pruneOldLocalOrders, pruneOldLocalServiceRequests,
  queueRpcCall, resetSyncMetadata, saveLocalItem, triggerUpSync, applyRemoteOrder, applyRemoteRow, onChangeRefused,
  readyToServe, type RefusedChange,
} from "./sync";
export { GatewayClient } from "./live/GatewayClient";
export { triggerNotification, publishTriggerNotification } from "./live/alerts";
export { useStandingAlerts } from "./hooks/useStandingAlerts";
export { connectionPhase, onBackendOnline, useConnectionState, type ConnectionPhase, type ConnectionState } from "./hooks/useConnectionState";
export { useOwedWork, usePrintQueue, type ListedOwedWork, type PrintQueue } from "./hooks/useOwedWork";
export { canDismiss } from "./service/owedWork";
export { REPEAT_CHOICES, type RepeatChoice, type StandingAlert } from "./live/standingAlerts";
export { getDb } from "./store/db";
export { isRemoved } from "./store/records";
export type {
  Category, Item, ItemGroupLink, KitchenPrintPayload, Merchant, ModifierGroup, ModifierOption, NameTranslation, Order, OrderItem, OwedDrawer, OwedError, OwedKind,
  OwedKitchenPrint, OwedPayment, OwedReceipt, OwedTableReset, OwedWork, PosTable, PrintFailure, Printer,
  ServiceRequest, Station,
  SyncStatus,
} from "./store/records";
export type { RoundClaim } from "./service/owedPrints";
export type { DetailGroup, ItemDetail } from "./service/itemDetail";
export type { HomeStats } from "./service/homeStats";
export type { DayReport } from "./service/reports";
export type { PaymentFigures, PaymentFollowUp, PaymentRecord } from "./service/orders";
export type { TableView } from "./service/tables";
export { readCachedMerchant } from "./service/merchantCache";
export { storeCourses, storeStations, stationName } from "./stations";
export { ALL_STATIONS } from "./service/kitchenScreen";
export { newUuid } from "./util/ids";
