// The console's pages, composed above the subsystems: the core knows no page, and a subsystem's page
// joins the console by appearing here.
import type { RouteTable } from "./core/router/routeTable";

export const ROUTES: RouteTable = {
  tabs: {
    "/home": () => import("./orders/home/HomePage"),
    "/menu": () => import("./menu/page/MenuPage"),
    "/tables": () => import("./tables/floor/FloorPage"),
    "/orders": () => import("./orders/list/OrdersPage"),
    "/settings": () => import("./core/settings/SettingsPage"),
  },
  pages: {
    "/orders/kanban": () => import("./orders/kanban/KanbanPage"),
    "/services": () => import("./orders/services/ServicesPage"),
    "/reset-store": () => import("./menu/setup/ResetStorePage"),
    "/printer-settings": () => import("./printing/settings/PrinterSettingsPage"),
    "/print-queue": () => import("./owed/page/OwedWorkPage"),
    "/scan": () => import("./tables/scan/ScanPage"),
    "/table-manage": () => import("./tables/manage/TableManagePage"),
    "/checkout/:orderId": () => import("./orders/checkout"),
    "/payment/:orderId": () => import("./orders/checkout"),
    "/day-report": () => import("./orders/dayReport"),
    "/kitchen": () => import("./orders/kitchen"),
    "/category-manage": () => import("./menu/manage/CategoryManagePage"),
    "/item-manage": () => import("./menu/manage/ItemManagePage"),
    "/modifier-manage": () => import("./menu/manage/ModifierManagePage"),
    "/profile": () => import("./menu/profile/ProfilePage"),
    "/square": () => import("./menu/square/SquarePage"),
  },
  publicPages: {
    "/initialize": () => import("./menu/setup/InitializePage"),
  },
  settingsPages: {
    "table-manage": () => import("./tables/manage/TableManagePage"),
    "printer-settings": () => import("./printing/settings/PrinterSettingsPage"),
    "reset-store": () => import("./menu/setup/ResetStorePage"),
    "day-report": () => import("./orders/dayReport"),
    "kitchen-display": () => import("./orders/kitchen"),
    "category-manage": () => import("./menu/manage/CategoryManagePage"),
    stations: () => import("./menu/manage/StationsPage"),
    "item-manage": () => import("./menu/manage/ItemManagePage"),
    "modifier-manage": () => import("./menu/manage/ModifierManagePage"),
    profile: () => import("./menu/profile/ProfilePage"),
    square: () => import("./menu/square/SquarePage"),
  },
};
