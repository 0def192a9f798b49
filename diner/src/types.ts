import type { ModifierGroupDetail, ModifierOptionDetail } from "../../shared/menu/modifierRules";

export interface Translations {
  [language: string]: { name?: string | null; description?: string | null } | undefined;
}

/** An option group as the diners' menu lists it: its options as `options`, both with their translations. */
export interface MenuModifierGroup extends Omit<ModifierGroupDetail, "modifier_options"> {
  translations?: Translations;
  options?: (ModifierOptionDetail & { translations?: Translations })[] | null;
  modifier_options?: (ModifierOptionDetail & { translations?: Translations })[] | null;
}

export interface MenuCategory {
  id: string;
  name: string;
  description: string | null;
  translations: Translations;
}

export interface MenuItem {
  id: string;
  category_id: string | null;
  name: string;
  description: string | null;
  price: number | string;
  image_url: string | null;
  is_available: boolean;
  is_spicy?: boolean;
  is_best_seller?: boolean;
  translations: Translations;
  modifier_groups: MenuModifierGroup[];
}

export interface Merchant {
  id: string;
  name: string;
  currency_code: string | null;
  currency: string | null;
  default_language_code: string | null;
  supported_languages: string[] | null;
  logo_url: string | null;
  cover_image_url: string | null;
}

export interface DinerOrderLine {
  item_id?: string | null;
  item_name: string;
  quantity: number;
  line_total: number | string;
  selected_modifiers: { group_name?: string; option_names?: string[] }[] | null;
  special_instructions: string | null;
  preparation_status?: "PENDING" | "PREPARING" | "READY" | "SERVED" | "CANCELLED";
  submission_round: number;
  submitted_at?: string;
}

export interface DinerOrder {
  id: string;
  order_number: string | number;
  status: "PENDING" | "CONFIRMED" | "COMPLETED" | "CANCELLED";
  paid: boolean;
  subtotal: number | string;
  tax_amount: number | string;
  total_amount: number | string;
  confirmed_at?: string | null;
  /** The store's reason, when it cancelled the order and gave one. */
  cancel_reason?: string | null;
  lines: DinerOrderLine[];
}

export interface DinerTable {
  session_id: string | null;
  live_ticket?: string;
  table: { id: string; table_number: string; display_name: string | null };
  merchant: Merchant;
  menu: { categories: MenuCategory[]; items: MenuItem[] };
  order: DinerOrder | null;
  /** The session's cart; null while the table has no open session. */
  cart: SharedCart | null;
}

/** A line of the table's shared cart as the server keeps it: ids and counts, and who added it. */
export interface SharedCartLine {
  id: string;
  item_id: string;
  /** The store's own name of the item, for a line whose item left the menu. */
  name: string;
  option_ids: string[];
  quantity: number;
  note: string | null;
  /** The number of the phone that added it, in the order the table's phones first added a line. */
  phone: number;
}

export interface SharedCart {
  /** Moves on with every change; a send names the version the diner saw. */
  version: number;
  lines: SharedCartLine[];
}
