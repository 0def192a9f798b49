export { catchUpRemoteChanges, fetchRemoteChanges, forceSyncBaseData, forceSyncOperationalData, type CatchUpResult, type PullOptions } from "./downSync";
export { DOMAIN_LISTS, invalidateDomains, invalidateRows, PullChanges } from "./changes";
export { triggerUpSync, queueRpcCall, saveLocalItem, stopUpSyncRetry } from "./upSync";
export type { LocalWrite } from "./queue";
export { pruneOldLocalOrders, pruneOldLocalServiceRequests } from "./prune";
export { resetSyncMetadata } from "./bookmarks";
export { applyRemoteOrder, applyRemoteRow, mergeOrders, mergeRows, type LocalTableName } from "./merge";
export { onChangeRefused, type RefusedChange } from "./notices";
export { PULL_OVERLAP_MS } from "./constants";
