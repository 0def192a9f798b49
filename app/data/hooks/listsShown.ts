import { createContext } from "react";

/**
 * Whether the lists below are on screen. A kept-alive tab that is hidden says false, and its lists put
 * off the reloads that changes call for until it is shown again: during a rush, every hidden board
 * redrawing on each event would take the time the visible one needs.
 */
export const ListsShown = createContext(true);
