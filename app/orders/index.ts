// Public surface of the orders subsystem for the other subsystems' pages.
export * from "./model";
export { OrderDetailModal, type OrderDetailModalProps } from "./detail/OrderDetailModal";
export { normalizeRequestType, describeRequestType, isUrgent, type ServiceRequestType } from "./services/requestTypes";
export { RequestTypeChip, RequestTypeIcon } from "./services/RequestTypeBadge";
export { checkoutOffered, checkoutPath } from "./shared/checkout";
export { FireCourseButtons, HeldBadge } from "./shared/FireCourseButtons";
export { statusChangeDeps } from "./shared/statusDeps";
export { useConfirmRequest } from "./shared/useConfirmRequest";
