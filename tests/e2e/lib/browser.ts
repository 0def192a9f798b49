import { chromium, type BrowserContext } from "playwright-core";

// Flags that keep Debian's Chromium off the network it does not have here.
const CHROMIUM_FLAGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--disable-quic",
];

export const VIEWPORT = { width: 1200, height: 800 };
/** A small phone, held upright. */
export const PHONE = { width: 360, height: 740 };

export interface Browser {
  /** A first context, for suites that need only one. */
  context: BrowserContext;
  /** Another context with storage of its own, so a test starts signed out and with empty local data. */
  newContext(viewport?: { width: number; height: number }): Promise<BrowserContext>;
  /** A phone: small touch screen, mobile page layout, the phone's language. */
  newPhoneContext(locale?: string): Promise<BrowserContext>;
  close(): Promise<void>;
}

/** Starts Debian's Chromium headless; `extraArgs` add flags such as a fake camera's. */
export async function launchBrowser(extraArgs: string[] = []): Promise<Browser> {
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: [...CHROMIUM_FLAGS, ...extraArgs] });
  const newContext = (viewport = VIEWPORT) => browser.newContext({ viewport });
  const context = await newContext();
  return {
    context,
    newContext,
    newPhoneContext: (locale = "en-US") => browser.newContext({ viewport: PHONE, hasTouch: true, isMobile: true, locale, deviceScaleFactor: 2 }),
    close: () => browser.close(),
  };
}
