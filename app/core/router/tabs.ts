import { lazy, type ComponentType, type LazyExoticComponent } from "react";
import type { LucideIcon } from "lucide-react";
import { BookOpenText, Home, Receipt, BellRing, Table2 } from "lucide-react";

export interface TabPageProps {
  isActive: boolean;
  searchQuery?: string;
}

export interface NavEntry {
  path: string;
  labelKey: string;
  icon: LucideIcon;
  dot?: "todayIncompleteOrders" | "pendingServiceRequests";
}

/** The sidebar's five entries, in display order. */
export const NAV_ENTRIES: readonly NavEntry[] = [
  { path: "/home", labelKey: "layout.nav_home", icon: Home },
  { path: "/menu", labelKey: "layout.nav_menu", icon: BookOpenText },
  { path: "/tables", labelKey: "layout.nav_tables", icon: Table2 },
  { path: "/orders", labelKey: "layout.nav_orders", icon: Receipt, dot: "todayIncompleteOrders" },
  { path: "/services", labelKey: "layout.nav_service_requests", icon: BellRing, dot: "pendingServiceRequests" },
];

type Page<P> = LazyExoticComponent<ComponentType<P>>;

/**
 * Tab pages are created once and kept alive by the signed-in layout. A page joins this table when it
 * exists; until then its route is not served and its sidebar entry is disabled.
 */
export const TAB_PAGES: Readonly<Record<string, Page<TabPageProps>>> = {
  "/home": lazy(() => import("../../orders/home/HomePage")),
  "/orders": lazy(() => import("../../orders/list/OrdersPage")),
  "/settings": lazy(() => import("../settings/SettingsPage")),
};

/** Other signed-in pages, rendered in the content area and loaded on demand. */
export const SIGNED_IN_PAGES: Readonly<Record<string, Page<Record<string, never>>>> = {
  "/orders/kanban": lazy(() => import("../../orders/kanban/KanbanPage")),
  "/services": lazy(() => import("../../orders/services/ServicesPage")),
  "/reset-store": lazy(() => import("../../menu/setup/ResetStorePage")),
  "/printer-settings": lazy(() => import("../../printing/settings/PrinterSettingsPage")),
};

export const isSignedInRoute = (path: string): boolean => path in TAB_PAGES || path in SIGNED_IN_PAGES;

/** Where a signed-in user with a store lands: the first tab that exists, home first. */
export function landingPath(): string {
  return ["/home", "/menu", "/tables", "/orders", "/settings"].find((path) => path in TAB_PAGES) ?? "/settings";
}
