import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import type { BrowserContext, Page } from "playwright-core";
import type { Stack } from "./stack";

export const artifacts = fileURLToPath(new URL("../artifacts/", import.meta.url));

export const PASSWORD = "Correct-Horse-9";

/** A fresh page of the console with its script errors collected. */
export async function openConsole(context: BrowserContext, stack: Stack, route = "#/login") {
  const page = await context.newPage();
  const errors: string[] = [];
  page.on("pageerror", (error) => errors.push(error.message));
  await page.goto(`${stack.backendUrl}/${route}`);
  return { page, errors };
}

export async function fillSignIn(page: Page, email: string, password: string) {
  await page.locator("#email").fill(email);
  await page.locator("#password").fill(password);
}

/** Registers through the form and sets the store up from the first template, ending in the signed-in layout. */
export async function registerStore(page: Page, email: string, restaurant = "E2E Bistro") {
  await page.goto(page.url().replace(/#.*$/, "#/register"));
  await page.locator("#restaurant-name").fill(restaurant);
  await fillSignIn(page, email, PASSWORD);
  await page.getByRole("button", { name: "Create account" }).click();
  await page.waitForURL(/#\/initialize$/);
  await page.locator("[data-template-id]").first().waitFor();
  await page.getByRole("button", { name: "Start My Restaurant" }).click();
  await page.getByTestId("merchant-layout").waitFor({ timeout: 30_000 });
}

export async function signIn(page: Page, email: string, password = PASSWORD) {
  await fillSignIn(page, email, password);
  await page.getByRole("button", { name: "Sign in", exact: true }).click();
}

export async function signOut(page: Page) {
  await page.goto(page.url().replace(/#.*$/, "#/settings"));
  await page.getByRole("button", { name: "Sign Out" }).first().click();
  await page.getByRole("dialog").getByRole("button", { name: "Sign Out" }).click();
  await page.waitForURL(/#\/login$/);
}

/** Waits until the gateway has admitted the console, so live events from now on reach it. */
export async function waitForLive(page: Page, timeoutMs = 30_000): Promise<void> {
  await page.locator("html[data-gateway=connected]").waitFor({ state: "attached", timeout: timeoutMs });
}

export async function screenshot(page: Page, name: string) {
  mkdirSync(artifacts, { recursive: true });
  // The picture shows the settled screen: every enter animation has finished (spinners run on).
  await page.waitForFunction(() =>
    document.getAnimations().every((a) => a.playState !== "running" || a.effect?.getTiming().iterations === Infinity),
  );
  await page.screenshot({ path: `${artifacts}${name}.png` });
}
