// What the menu's first paint does without: fetched right after it, before a diner taps.
import "./i18n/later";

export { CartSheet } from "./CartSheet";
export { EndedOrder } from "./EndedOrder";
export { ItemSheet } from "./ItemSheet";
export { MovedOrder } from "./MovedOrder";
export { StaffSheet } from "./StaffSheet";
export { refusalText } from "./refusals";
