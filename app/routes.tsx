// The console's pages, composed above the subsystems: the core knows no page, and a subsystem's page
// joins the console by appearing here.
import { lazy } from "react";
import type { RouteTable } from "./core/router/routeTable";

export const ROUTES: RouteTable = {
  tabs: {
    "/home": lazy(() => import("./orders/home/HomePage")),
    "/orders": lazy(() => import("./orders/list/OrdersPage")),
    "/settings": lazy(() => import("./core/settings/SettingsPage")),
  },
  pages: {
    "/orders/kanban": lazy(() => import("./orders/kanban/KanbanPage")),
    "/services": lazy(() => import("./orders/services/ServicesPage")),
    "/reset-store": lazy(() => import("./menu/setup/ResetStorePage")),
    "/printer-settings": lazy(() => import("./printing/settings/PrinterSettingsPage")),
    "/checkout/:orderId": lazy(() => import("./orders/checkout")),
    "/payment/:orderId": lazy(() => import("./orders/checkout")),
  },
  publicPages: {
    "/initialize": lazy(() => import("./menu/setup/InitializePage")),
  },
  settingsPages: {
    "printer-settings": lazy(() => import("./printing/settings/PrinterSettingsPage")),
    "reset-store": lazy(() => import("./menu/setup/ResetStorePage")),
  },
};
