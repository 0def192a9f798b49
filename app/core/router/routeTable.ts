import type { ComponentType } from "react";
import type { LucideIcon } from "lucide-react";
import { BookOpenText, Home, Receipt, BellRing, Table2 } from "lucide-react";

export interface TabPageProps {
  isActive: boolean;
  searchQuery?: string;
}

export interface EmbeddedPageProps {
  embedded: true;
  isActive?: boolean;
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

/**
 * Loads a page's code on demand (`() => import("./Page")`). The core keeps the function rather than a
 * lazy component so a failed load can be tried again with a fresh import.
 */
export type PageLoader<P> = () => Promise<{ default: ComponentType<P> }>;
type Page<P> = PageLoader<P>;

/**
 * The pages of the subsystems, composed above them (`app/routes.tsx`) and handed to the core at start,
 * so the core never imports a page. A page joins when it exists; until then its route is not served,
 * its sidebar entry is disabled and its settings entry cannot be opened.
 */
export interface RouteTable {
  /** Created once and kept alive by the signed-in layout. */
  tabs: Readonly<Record<string, Page<TabPageProps>>>;
  /** Other signed-in pages, rendered in the content area and loaded on demand. */
  pages: Readonly<Record<string, Page<Record<string, never>>>>;
  /** Pages of the public layout beyond sign-in, registration and password reset. */
  publicPages: Readonly<Record<string, Page<Record<string, never>>>>;
  /** Pages the settings tab embeds, by settings entry id. */
  settingsPages: Readonly<Record<string, Page<EmbeddedPageProps>>>;
}

let table: RouteTable = { tabs: {}, pages: {}, publicPages: {}, settingsPages: {} };

export function registerRoutes(routes: RouteTable): void {
  table = routes;
}

export const routeTable = (): RouteTable => table;

export const isSignedInRoute = (path: string): boolean => path in table.tabs || path in table.pages;

/** Where a signed-in user with a store lands: the first tab that exists, home first. */
export function landingPath(): string {
  return ["/home", "/menu", "/tables", "/orders", "/settings"].find((path) => path in table.tabs) ?? "/settings";
}
