import { fileURLToPath } from "node:url";
import { afterAll, beforeAll, expect, it } from "vitest";
import { launchBrowser, type Browser } from "../lib/browser";
import { serveFolder } from "../lib/staticServer";

const webBuild = fileURLToPath(new URL("../../../build/web", import.meta.url));
let browser: Browser;
let server: Awaited<ReturnType<typeof serveFolder>>;

beforeAll(async () => {
  server = await serveFolder(webBuild);
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
  await server?.close();
});

it("the web build boots in Chromium with the page's configuration block and no script errors", async () => {
  const page = await browser.context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(`${server.url}orders`);
  await expect.poll(() => page.locator("h1").textContent()).toBe("Vorel Merchant");
  expect(await page.evaluate(() => window.isSecureContext)).toBe(true);
  expect(errors).toEqual([]);
});
