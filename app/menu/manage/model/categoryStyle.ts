// The category icons and background colours a category may carry (the menu page draws the same ids).
import { Apple, Beer, Cake, ChefHat, Coffee, Cookie, Croissant, Pizza, Salad, Soup, UtensilsCrossed, Wine, type LucideIcon } from "lucide-react";

export const CATEGORY_ICONS: readonly { id: string; icon: LucideIcon; caption: string }[] = [
  { id: "utensils-crossed", icon: UtensilsCrossed, caption: "Meals" },
  { id: "coffee", icon: Coffee, caption: "Coffee" },
  { id: "wine", icon: Wine, caption: "Wine" },
  { id: "beer", icon: Beer, caption: "Beer" },
  { id: "cake", icon: Cake, caption: "Dessert" },
  { id: "cookie", icon: Cookie, caption: "Snacks" },
  { id: "apple", icon: Apple, caption: "Fruit" },
  { id: "salad", icon: Salad, caption: "Salad" },
  { id: "soup", icon: Soup, caption: "Soup" },
  { id: "pizza", icon: Pizza, caption: "Pizza" },
  { id: "croissant", icon: Croissant, caption: "Bakery" },
  { id: "chef-hat", icon: ChefHat, caption: "Chef" },
];

/** Colours with a catalogue key carry it; the dark shades have fixed English names. */
export const CATEGORY_COLOURS: readonly { id: string; value: string; label: string; key?: string }[] = [
  { id: "transparent", value: "transparent", label: "None" },
  ...(["amber", "orange", "green", "blue", "violet", "pink", "rose", "sky"] as const).map((id, i) => ({
    id, value: ["#fef3c7", "#ffedd5", "#d1fae5", "#dbeafe", "#ede9fe", "#fce7f3", "#ffe4e6", "#e0f2fe"][i]!,
    label: id[0]!.toUpperCase() + id.slice(1), key: `category.color_${id}`,
  })),
  { id: "dark_amber", value: "#78350f", label: "Dark Amber" },
  { id: "dark_orange", value: "#7c2d12", label: "Dark Orange" },
  { id: "dark_green", value: "#064e3b", label: "Dark Green" },
  { id: "dark_blue", value: "#1e3a8a", label: "Dark Blue" },
  { id: "dark_violet", value: "#4c1d95", label: "Dark Violet" },
  { id: "dark_pink", value: "#831843", label: "Dark Pink" },
  { id: "dark_rose", value: "#881337", label: "Dark Rose" },
  { id: "dark_sky", value: "#0c4a6e", label: "Dark Sky" },
];

export const iconCaptionKey = (id: string) => `category.icon_${id.replace(/-/g, "_")}`;
export const iconOf = (name: string | null | undefined) =>
  CATEGORY_ICONS.find((entry) => entry.id === String(name ?? "").trim().toLowerCase());
export const trimmedOrNull = (value: unknown) => (typeof value === "string" && value.trim() ? value.trim() : null);
export const sameChoice = (a: string | null | undefined, b: string) => String(a ?? "").trim().toLowerCase() === b.toLowerCase();

const DARK_INK = "#0f172a";
const LIGHT_INK = "#ffffff";

const luminance = (hex: string): number => {
  const [r, g, b] = [1, 3, 5].map((at) => {
    const c = parseInt(hex.slice(at, at + 2), 16) / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r! + 0.7152 * g! + 0.0722 * b!;
};

/**
 * The icon colour that stands out on a tile of `background` ("#rrggbb"): the darker or the lighter
 * ink, whichever contrasts more. Undefined for a tile without a colour of its own, which takes the
 * text colour of the page around it.
 */
export function iconInk(background: string | null | undefined): string | undefined {
  const hex = String(background ?? "").trim();
  if (!/^#[0-9a-f]{6}$/i.test(hex)) return undefined;
  const l = luminance(hex);
  const contrast = (ink: number) => (Math.max(l, ink) + 0.05) / (Math.min(l, ink) + 0.05);
  return contrast(luminance(DARK_INK)) >= contrast(1) ? DARK_INK : LIGHT_INK;
}
