// Public surface of the front-end core for the pages of other subsystems.
export { getBackendUrl, getFrontUrl, getGatewayUrl, getMerchantUrl, getPublishableKey, type RuntimeConfig } from "./config/runtimeConfig";
export { getCurrencySymbol, MERCHANT_CHANGED_EVENT, useCurrencySymbol } from "./config/currency";
export { accountRegion, readStoredRegion, regionStoreDefaults, type StoreDefaults } from "./config/regions";
export { formatStoreTime, storeZone, useStoreZone, validZone, type TimeStyle } from "./config/storeTime";
export { interpolate, translate, useI18n } from "./i18n/i18n";
export { refusalOf, refusalOfAnswer, refusalText, type Refusal } from "./i18n/refusals";
export { tableLabel } from "./i18n/tableLabel";
export { collator, dateFormat } from "./i18n/intlFormats";
export { useHeader, useMerchantHeaderActions, MerchantHeaderActionsContext, type HeaderState } from "./layout/header";
export { toastStore, type ToastType } from "./layout/toastStore";
export { isSignedInRoute, landingPath, type EmbeddedPageProps, type TabPageProps } from "./router/routeTable";
export * from "./ui";
export { saveDownload } from "./download";
export { inDesktopShell, openInSystemBrowser } from "./shell/external";
export { SquareGlyph } from "./settings/settingsMenu";
