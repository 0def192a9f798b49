import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { launchBrowser, type Browser } from "../lib/browser";
import { fillSignIn, openConsole, PASSWORD, registerStore, signIn, signOut } from "../lib/console";
import { firstLink, latestMail, readStack, uniqueEmail, type Stack } from "../lib/stack";

let browser: Browser;
let stack: Stack;

beforeAll(async () => {
  stack = readStack();
  browser = await launchBrowser();
});
afterAll(async () => {
  await browser?.close();
});

describe("accounts in the console", () => {
  it("registers, sets the store up from a template, signs out and back in", async () => {
    const email = uniqueEmail("register");
    const { page, errors } = await openConsole(await browser.newContext(), stack);
    await registerStore(page, email, "Harbour Noodle Bar");
    await expect.poll(() => page.getByTestId("merchant-name").textContent()).not.toBe("Loading...");

    await signOut(page);
    expect(await page.evaluate(() => localStorage.getItem("m_vorel_sb_auth_token"))).toBeNull();

    await signIn(page, `  ${email}  `);
    await page.getByTestId("merchant-layout").waitFor();
    expect(errors).toEqual([]);
    await page.context().close();
  });

  it("shows the backend's own message for a wrong password, in the form and in a toast", async () => {
    const email = uniqueEmail("wrongpw");
    const { page } = await openConsole(await browser.newContext(), stack);
    await registerStore(page, email);
    await signOut(page);

    const answer = await fetch(`${stack.backendUrl}/auth/v1/token?grant_type=password`, {
      method: "POST",
      headers: { apikey: stack.anonKey, "content-type": "application/json" },
      body: JSON.stringify({ email, password: "not-the-password" }),
    });
    const backendMessage = ((await answer.json()) as { error: { message: string } }).error.message;
    expect(backendMessage).toBeTruthy();

    await signIn(page, email, "not-the-password");
    await expect.poll(() => page.getByTestId("form-error").textContent()).toBe(backendMessage);
    await expect.poll(() => page.getByRole("alert").filter({ hasText: `Error: ${backendMessage}` }).count()).toBeGreaterThan(0);
    expect(page.url()).toMatch(/#\/login$/);
    await page.context().close();
  });

  it("resets a forgotten password through the mailed link and signs in with the new one", async () => {
    const email = uniqueEmail("forgot");
    const { page } = await openConsole(await browser.newContext(), stack);
    await registerStore(page, email);
    await signOut(page);

    await page.locator("#email").fill(email);
    await page.getByRole("button", { name: "Forgot password?" }).click();
    await expect.poll(() => page.locator("#forgot-email").inputValue()).toBe(email);
    await page.getByRole("button", { name: "Send reset link" }).click();
    await page.getByTestId("forgot-sent").waitFor();
    await page.getByRole("button", { name: "Done" }).click();

    const link = firstLink((await expect.poll(() => latestMail(stack, email)).toBeTruthy(), latestMail(stack, email)!));
    expect(new URL(link).origin).toBe(new URL(stack.backendUrl).origin);
    await page.goto(link);
    await page.waitForURL(/#\/reset-password$/);
    expect(page.url()).not.toContain("access_token");

    const newPassword = "Brand-New-Secret-7";
    await page.locator("#new-password").fill(newPassword);
    await page.locator("#confirm-password").fill("Brand-New-Secret-");
    await expect.poll(() => page.getByTestId("password-match").textContent()).toBe("Passwords do not match");
    await page.locator("#confirm-password").fill(newPassword);
    await expect.poll(() => page.getByTestId("password-match").textContent()).toBe("Passwords match");
    await page.getByRole("button", { name: "Update password" }).click();
    await page.waitForURL(/#\/login$/);

    await page.evaluate(() => localStorage.removeItem("m_vorel_sb_auth_token"));
    await page.reload();
    await signIn(page, email, PASSWORD);
    await page.getByTestId("form-error").waitFor();
    await signIn(page, email, newPassword);
    await page.getByTestId("merchant-layout").waitFor();
    await page.context().close();
  });

  it("keeps typed values when the language changes, and labels follow the language", async () => {
    const { page } = await openConsole(await browser.newContext(), stack);
    await fillSignIn(page, "typed@example.test", "typed-secret");
    await page.getByTestId("language-button").click();
    await page.getByRole("menuitemradio", { name: "Français" }).click();
    await page.getByRole("button", { name: "Se connecter" }).waitFor();
    expect(await page.locator("#email").inputValue()).toBe("typed@example.test");
    expect(await page.locator("#password").inputValue()).toBe("typed-secret");
    await page.getByTestId("language-button").click();
    await page.getByRole("menuitemradio", { name: "简体中文" }).click();
    await page.getByRole("button", { name: "登录" }).waitFor();
    expect(await page.locator("#email").inputValue()).toBe("typed@example.test");
    expect(await page.evaluate(() => localStorage.getItem("app_language"))).toBe("zh-CN");
    await page.context().close();
  });
});
