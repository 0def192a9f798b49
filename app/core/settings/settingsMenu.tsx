import { BookOpen, ChefHat, Flame, FileBarChart, LayoutGrid, Printer, Sliders, Store, Table2, Trash2, type LucideIcon } from "lucide-react";

export interface SettingsEntry {
  id: string;
  labelKey: string;
  icon: LucideIcon | "square";
}

export interface SettingsSection {
  titleKey: string;
  entries: SettingsEntry[];
}

export const SETTINGS_SECTIONS: readonly SettingsSection[] = [
  {
    titleKey: "settings.store_management",
    entries: [
      { id: "table-manage", labelKey: "settings.table_management", icon: Table2 },
      { id: "item-manage", labelKey: "settings.menu_management", icon: BookOpen },
      { id: "modifier-manage", labelKey: "settings.item_modifiers", icon: Sliders },
      { id: "category-manage", labelKey: "settings.category_settings", icon: LayoutGrid },
      { id: "stations", labelKey: "settings.stations", icon: Flame },
      { id: "day-report", labelKey: "settings.day_report", icon: FileBarChart },
      { id: "kitchen-display", labelKey: "settings.kitchen_display", icon: ChefHat },
    ],
  },
  {
    titleKey: "settings.integration_tools",
    entries: [
      { id: "printer-settings", labelKey: "settings.printer_settings", icon: Printer },
      { id: "square", labelKey: "settings.square_pos", icon: "square" },
    ],
  },
  {
    titleKey: "settings.account",
    entries: [
      { id: "profile", labelKey: "settings.profile_info", icon: Store },
      { id: "reset-store", labelKey: "settings.reset_store", icon: Trash2 },
    ],
  },
];

/** Square's mark, drawn in place: a rounded square holding a smaller square and a dot. */
export function SquareGlyph({ className }: { className?: string }) {
  return (
    <svg viewBox="0 0 24 24" className={className} fill="none" stroke="currentColor" strokeWidth="2">
      <rect x="3" y="3" width="18" height="18" rx="4" />
      <rect x="8" y="8" width="8" height="8" rx="1.5" />
      <circle cx="12" cy="12" r="0.9" fill="currentColor" stroke="none" />
    </svg>
  );
}
