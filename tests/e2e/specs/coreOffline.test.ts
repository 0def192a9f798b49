import { afterAll, beforeAll, expect, it } from "vitest";
import { launchBrowser, type Browser } from "../lib/browser";
import { openConsole, registerStore } from "../lib/console";
import { readStack, uniqueEmail, type Stack } from "../lib/stack";

let browser: Browser;
let stack: Stack;

beforeAll(async () => {
  stack = readStack();
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

// Notes the moment the signed-in layout first appears, measured from the start of navigation.
const RECORD_LAYOUT_TIME = `
  new MutationObserver((_, observer) => {
    if (document.querySelector('[data-testid="merchant-layout"]')) {
      window.__layoutAt = performance.now();
      observer.disconnect();
    }
  }).observe(document, { childList: true, subtree: true });
`;

it("is usable with the backend unreachable, and reports the boot sync's time-out", async () => {
  const context = await browser.newContext();
  const { page } = await openConsole(context, stack);
  await registerStore(page, uniqueEmail("offline"));

  // From here on the backend's interfaces never answer, as when its host is unreachable; the page's own
  // files still come from the browser's cache of the same origin.
  const api = /\/(auth|db|functions|storage)\/v1\//;
  await context.route((url) => api.test(url.pathname), () => {});
  await context.routeWebSocket(/\/ws/, () => {});
  await context.addInitScript(RECORD_LAYOUT_TIME);
  await page.reload();
  await page.getByTestId("merchant-layout").waitFor({ timeout: 5000 });
  // The backend never answers, so a layout on screen did not wait for it; how soon it came is a figure
  // for people (a loaded machine stretches it), not a pass mark.
  const layoutAt = await page.evaluate(() => (window as unknown as { __layoutAt: number }).__layoutAt);
  console.log(`signed-in layout ${Math.round(layoutAt)} ms after load with the backend unreachable`);

  const readyState = () => page.evaluate(() => (window as unknown as { __offlineReadyState: unknown }).__offlineReadyState);
  await expect.poll(readyState, { timeout: 15_000 }).toEqual({ ready: true, timedOut: true, error: null });
  await context.close();
});
