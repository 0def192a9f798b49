export * from "./status";
export * from "./time";
export * from "./numbers";
export * from "./board";
export * from "./amounts";
export { changeOrderStatus, type ConfirmRequest, type StatusChangeMember, type StatusChangeDeps } from "./changeOrderStatus";
export { roundNote, type RoundNotes } from "./rounds";
export { heldCourses, isHeld, roundState, type CourseLine, type HeldCourse, type RoundState } from "./courses";
