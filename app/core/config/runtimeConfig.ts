export interface RuntimeConfig {
  url: string;
  anonKey: string;
  name: string;
  frontUrl: string;
  merchantUrl: string;
  webSocketUrl: string;
}

declare global {
  interface Window {
    __DANTRO_CONFIG__?: Partial<RuntimeConfig>;
  }
}

// Production values belong to the deployment's page block; these only apply when the page sets none.
export const defaultConfig: Readonly<RuntimeConfig> = Object.freeze({
  url: "",
  anonKey: "",
  name: "North America",
  frontUrl: "",
  merchantUrl: "",
  webSocketUrl: "",
});

function pageConfig(): Partial<RuntimeConfig> | undefined {
  return typeof window === "undefined" ? undefined : window.__DANTRO_CONFIG__;
}

/** Defaults overlaid by every own property of the page block, empty values included. Read afresh each call. */
export function effectiveConfig(override: Partial<RuntimeConfig> | undefined = pageConfig()): RuntimeConfig {
  const merged: RuntimeConfig = { ...defaultConfig };
  if (override && typeof override === "object") {
    for (const key of Object.keys(defaultConfig) as (keyof RuntimeConfig)[]) {
      if (Object.prototype.hasOwnProperty.call(override, key)) merged[key] = String(override[key] ?? "");
    }
  }
  return merged;
}

export const getBackendUrl = (): string => effectiveConfig().url;
export const getPublishableKey = (): string => effectiveConfig().anonKey;
export const getFrontUrl = (): string => effectiveConfig().frontUrl;
export const getMerchantUrl = (): string => effectiveConfig().merchantUrl;
export const getGatewayUrl = (): string => effectiveConfig().webSocketUrl.replace(/\/+$/, "");
