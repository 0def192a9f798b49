export interface StoreTemplate {
  id: string;
  name: string;
  description: string;
  thumbnail_url?: string | null;
}

/** The empty store: applied like a template, with no pre-filled data. */
export const EMPTY_STORE = { id: "e1b10000-0000-4000-a000-000000000000", restaurantType: "Restaurant" } as const;

const TEMPLATE_LANGUAGE = "en-US";

/** The reset page's own list; the ids are those of the backend's templates. */
export const BUILT_IN_TEMPLATES: readonly StoreTemplate[] = [
  {
    id: "e1b10000-0000-4000-a000-000000000001",
    name: "Fast Food (QSR)",
    description: "Focused on speed, convenience, and low cost. Customers usually order at a counter or drive-thru. It represents the most accessible tier of dining.",
  },
  {
    id: "e1b10000-0000-4000-a000-000000000002",
    name: "Fast Casual",
    description: "A hybrid between fast food and casual dining. It offers higher-quality ingredients and more customization than fast food, but without full table service.",
  },
  {
    id: "e1b10000-0000-4000-a000-000000000003",
    name: "Casual Dining",
    description: "Full-service restaurants with a relaxed atmosphere. These are often family-friendly chains or local spots where you sit down and are served by a waiter.",
  },
  {
    id: "e1b10000-0000-4000-a000-000000000004",
    name: "Diners & Breakfast",
    description: "Iconic American eateries often featuring retro decor, booths, and all-day breakfast menus. They are known for comfort food and bottomless coffee.",
  },
  {
    id: "e1b10000-0000-4000-a000-000000000005",
    name: "Steakhouse",
    description: "Upscale or casual-upscale restaurants specializing in high-quality beef cuts and classic side dishes. A place for celebration and business.",
  },
  {
    id: "e1b10000-0000-4000-a000-000000000006",
    name: "Pubs & Gastropubs",
    description: "Establishments that focus on a wide selection of beers and pub grub. Gastropubs tend to offer more elevated, chef-driven versions of classic bar food.",
  },
  {
    id: "e1b10000-0000-4000-a000-000000000007",
    name: "BBQ Joints",
    description: "Specializing in slow-cooked, smoked meats. Styles vary significantly by region (e.g., Texas, Memphis, Kansas City, or Carolina).",
  },
  {
    id: "e1b10000-0000-4000-a000-000000000008",
    name: "Fine Dining",
    description: "High-end restaurants offering an upscale atmosphere, formal service, and gourmet cuisine. Often features multi-course tasting menus.",
  },
];

/**
 * What the reset procedure is asked for: the chosen template, or the empty store, keeping the diners'
 * languages the store has (English only for a store that names none).
 */
export function resetRequest(template: StoreTemplate | null, merchant: { default_language_code?: string; supported_languages?: string[] } | null) {
  const languageCode = merchant?.default_language_code || TEMPLATE_LANGUAGE;
  const supported = Array.isArray(merchant?.supported_languages) ? merchant.supported_languages : [];
  return {
    templateId: template ? template.id : EMPTY_STORE.id,
    restaurantType: template ? template.name || EMPTY_STORE.restaurantType : EMPTY_STORE.restaurantType,
    languageCode,
    supportedLanguages: supported.includes(languageCode) ? supported : [languageCode, ...supported],
  };
}

/** The empty store offered beside the backend's templates at sign-up. */
export const emptyStoreChoice = (name: string, description: string): StoreTemplate => ({ id: EMPTY_STORE.id, name, description });

/** The restaurant type a chosen template gives the new store. */
export const restaurantTypeOf = (template: StoreTemplate): string =>
  template.id === EMPTY_STORE.id ? EMPTY_STORE.restaurantType : template.name || EMPTY_STORE.restaurantType;
