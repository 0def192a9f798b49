// Accounts, language and theme of the console inside the real desktop shell, against the local stack.
// One shell runs the whole file; the tests follow one newcomer through the day, in order.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  click,
  fillSignIn,
  find,
  inputValue,
  openConsoleInShell,
  PASSWORD,
  registerStore,
  reload,
  route,
  screenshot,
  signIn,
  signOut,
  type,
  waitFor,
  waitForDashboard,
  waitForRoute,
} from "../lib/shellConsole";
import { firstLink, latestMail, readStack, uniqueEmail, type Stack } from "../lib/stack";
import type { Session } from "../lib/webdriver";
import { DesktopHarness } from "./shellDesktop";

const harness = new DesktopHarness();
let stack: Stack;
let session: Session;
const email = uniqueEmail("shell");

const isDark = () => session.execute<boolean>("return document.documentElement.classList.contains('dark')");
const storedToken = () => session.execute<string | null>("return localStorage.getItem('m_vorel_sb_auth_token')");

beforeAll(async () => {
  stack = readStack();
  await harness.start();
  ({ session } = await openConsoleInShell(harness, stack));
}, 120_000);
afterAll(async () => {
  await session?.delete();
  await harness.stop();
});

describe("accounts in the shell's console", () => {
  it("registers, sets the store up from a template, signs out and back in", async () => {
    await registerStore(session, email, "Shell Noodle Bar");
    await find(session, { css: "[data-testid=merchant-name]", text: "Shell Noodle Bar", exact: true });
    expect(await storedToken()).not.toBeNull();

    await signOut(session);
    expect(await storedToken()).toBeNull();

    await signIn(session, `  ${email}  `);
    await find(session, { testId: "merchant-layout" }, 30_000);
  }, 120_000);

  it("keeps the chosen theme across a reload, in both signed-in layouts", async () => {
    const before = await isDark();
    await click(session, { testId: "theme-toggle" });
    const expected = before ? "light" : "dark";
    expect(await session.execute("return localStorage.getItem('theme')")).toBe(expected);
    await reload(session);
    await find(session, { testId: "merchant-layout" }, 30_000);
    expect(await isDark()).toBe(!before);

    for (const theme of ["light", "dark"]) {
      await session.execute("localStorage.setItem('theme', arguments[0])", theme);
      await reload(session);
      await find(session, { testId: "merchant-layout" }, 30_000);
      expect(await isDark()).toBe(theme === "dark");
      await waitForDashboard(session);
      await screenshot(session, `shell-signed-in-${theme}`);
    }
  }, 90_000);

  it("keeps typed values when the language changes, and labels follow the language", async () => {
    await signOut(session);
    for (const theme of ["light", "dark"]) {
      await session.execute("localStorage.setItem('theme', arguments[0])", theme);
      await reload(session);
      await find(session, "form");
      await screenshot(session, `shell-signed-out-${theme}`);
    }
    await fillSignIn(session, "typed@example.test", "typed-secret");
    for (const [language, code, signInLabel] of [
      ["Français", "fr-FR", "Se connecter"],
      ["简体中文", "zh-CN", "登录"],
      ["English", "en-US", "Sign in"],
    ] as const) {
      await click(session, { testId: "language-button" });
      await click(session, { css: "[role=menuitemradio]", text: language, exact: true });
      await find(session, { css: "button[type=submit]", text: signInLabel, exact: true });
      expect(await inputValue(session, "#email")).toBe("typed@example.test");
      expect(await inputValue(session, "#password")).toBe("typed-secret");
      expect(await session.execute("return localStorage.getItem('app_language')")).toBe(code);
    }
  }, 90_000);

  it("resets a forgotten password through the mailed link and signs in with the new one", async () => {
    await type(session, "#email", email);
    await click(session, { css: "button", text: "Forgot password?" });
    await waitFor("the prefilled address", async () => (await inputValue(session, "#forgot-email").catch(() => "")) === email || undefined);
    await click(session, { css: "button", text: "Send reset link" });
    await find(session, { testId: "forgot-sent" });
    await click(session, { css: "button", text: "Done", exact: true });

    const mail = await waitFor("the reset mail", () => latestMail(stack, email) ?? undefined, 15_000);
    const link = new URL(firstLink(mail));
    // The shell's console asks for the link to lead back to the console its deployment names.
    expect(link.searchParams.get("redirect_to")).toBe(`${stack.backendUrl}/#/reset-password`);

    // Follow the link as a browser would, and hand the session it returns with to the console in the shell.
    const answer = await fetch(link, { redirect: "manual", signal: AbortSignal.timeout(15_000) });
    expect(answer.status).toBe(303);
    const landing = new URL(answer.headers.get("location")!);
    expect(landing.hash).toMatch(/^#access_token=.*&type=recovery$/);
    await session.navigate(`vorel://app/${landing.hash}`);
    await waitForRoute(session, "/reset-password", 30_000);
    expect(await session.currentUrl()).not.toContain("access_token");

    const newPassword = "Brand-New-Secret-7";
    await type(session, "#new-password", newPassword);
    await type(session, "#confirm-password", "Brand-New-Secret-");
    await find(session, { css: "[data-testid=password-match]", text: "Passwords do not match", exact: true });
    await type(session, "#confirm-password", newPassword);
    await find(session, { css: "[data-testid=password-match]", text: "Passwords match", exact: true });
    await click(session, { css: "button", text: "Update password" });
    await find(session, { text: "Password updated!", exact: true });
    // The page hands over to sign-in, which sends the still signed-in user home at once.
    await waitForRoute(session, "/home", 30_000);

    await session.execute("localStorage.removeItem('m_vorel_sb_auth_token')");
    await reload(session);
    await signIn(session, email, PASSWORD);
    await find(session, { testId: "form-error" });
    expect(await route(session)).toBe("/login");
    await signIn(session, email, newPassword);
    await find(session, { testId: "merchant-layout" }, 30_000);
  }, 120_000);
});

