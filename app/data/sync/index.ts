export { fetchRemoteChanges, forceSyncBaseData, forceSyncOperationalData, type PullOptions } from "./downSync";
export { triggerUpSync, queueRpcCall, saveLocalItem, stopUpSyncRetry } from "./upSync";
export type { LocalWrite } from "./queue";
export { pruneOldLocalOrders, pruneOldLocalServiceRequests } from "./prune";
export { resetSyncMetadata } from "./bookmarks";
export { applyRemoteOrder, applyRemoteRow, mergeOrders, mergeRows, type LocalTableName } from "./merge";
export { onChangeRefused, type RefusedChange } from "./notices";
