import { afterEach, describe, expect, it, vi } from "vitest";
import { defaultConfig, effectiveConfig, getGatewayUrl, getMerchantUrl } from "./runtimeConfig";

describe("effectiveConfig", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ["no override", undefined, defaultConfig],
    ["only webSocketUrl keeps every other default", { webSocketUrl: "wss://gw.example/ws" }, { ...defaultConfig, webSocketUrl: "wss://gw.example/ws" }],
    ["an empty merchantUrl wins over the default", { merchantUrl: "" }, { ...defaultConfig, merchantUrl: "" }],
    ["empty value still wins", { name: "" }, { ...defaultConfig, name: "" }],
  ])("%s", (_label, override, expected) => {
    expect(effectiveConfig(override)).toEqual(expected);
  });

  it("reads the page block afresh on every call and trims trailing slashes of the gateway only", () => {
    vi.stubGlobal("window", { __DANTRO_CONFIG__: { webSocketUrl: "wss://a/ws//", merchantUrl: "https://m/" } });
    expect(getGatewayUrl()).toBe("wss://a/ws");
    expect(getMerchantUrl()).toBe("https://m/");
    vi.stubGlobal("window", { __DANTRO_CONFIG__: { webSocketUrl: "wss://b/ws" } });
    expect(getGatewayUrl()).toBe("wss://b/ws");
  });
});
