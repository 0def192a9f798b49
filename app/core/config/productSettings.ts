// Product-wide addresses and names fixed at build time (Vite env), with the shipped defaults.
const env = import.meta.env ?? {};

export const productSettings = Object.freeze({
  version: "1.2.0",
  publisherName: String(env.VITE_PUBLISHER_NAME ?? "Halvorix"),
  websiteUrl: String(env.VITE_WEBSITE_URL ?? "https://www.dantro.ca/"),
  // Resolved against the page, so the console's own static host answers it.
  regionCatalogueUrl: String(env.VITE_REGION_CATALOGUE_URL ?? "region.json"),
});
