// The console inside the real desktop shell, driven over WebDriver: opening it against a backend, and the
// few steps the tests take in it (find, click, type, navigate, sign in and out, capture the screen).
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { DesktopHarness, waitFor } from "../specs/shellDesktop";
import { artifacts, PASSWORD } from "./console";
import type { Stack } from "./stack";
import { Keys, WebDriverError, type ElementRef, type Session } from "./webdriver";

export { DesktopHarness, PASSWORD, waitFor };

/** What to look for: a CSS selector, a test id, or visible text (optionally among elements matching `css`). */
export type Target = string | { testId: string } | { text: string; css?: string; exact?: boolean };

export interface ShellConsole {
  session: Session;
  trace: string;
}

let opened = 0;

/**
 * The deployment override the shell reads with --config, pointing the console at `backendUrl` (the stack's
 * backend, or a stand-in in front of it); the gateway is the same server's /ws.
 */
export function writeShellConfig(harness: DesktopHarness, stack: Stack, backendUrl = stack.backendUrl): string {
  const url = backendUrl.replace(/\/+$/, "");
  const file = join(harness.home, `deployment-${++opened}.json`);
  const deployment = {
    url,
    anonKey: stack.anonKey,
    webSocketUrl: `${url.replace(/^http/, "ws")}/ws`,
    frontUrl: `${url}/diner/`,
    merchantUrl: `${url}/`,
  };
  writeFileSync(file, JSON.stringify(deployment), { mode: 0o600 });
  return file;
}

/** Starts the shell on the console and waits until its main window shows a page of the console. */
export async function openConsoleInShell(harness: DesktopHarness, stack: Stack, backendUrl?: string): Promise<ShellConsole> {
  const config = writeShellConfig(harness, stack, backendUrl);
  const trace = join(harness.home, `console-${opened}.trace`);
  const session = await harness.openShell(trace, ["--config", config]);
  await waitFor(
    "the main window",
    () => harness.readTrace(trace).some((e) => e.event === "splashscreen-closed") || undefined,
    30_000,
  );
  await waitFor("the console to render", () => session.execute<boolean>("return !!document.querySelector('#root > *')"), 30_000);
  return { session, trace };
}

// Runs in the page: the first visible element matching the target, or null.
const FIND_SCRIPT = `
  const [css, text, exact] = arguments;
  const visible = (e) => e.checkVisibility({ visibilityProperty: true });
  const norm = (s) => (s || "").replace(/\\s+/g, " ").trim();
  const matches = (e) => text === null || (exact ? norm(e.textContent) === text : norm(e.textContent).includes(text));
  const found = [...document.querySelectorAll(css)].filter((e) => visible(e) && matches(e));
  // For text alone, the innermost element holding it rather than every ancestor.
  const innermost = found.filter((e) => !found.some((other) => other !== e && e.contains(other)));
  return (text !== null && css === "*" ? innermost : found)[0] ?? null;`;

function query(target: Target): [string, string | null, boolean] {
  if (typeof target === "string") return [target, null, false];
  if ("testId" in target) return [`[data-testid="${target.testId}"]`, null, false];
  return [target.css ?? "*", target.text, target.exact ?? false];
}

const describe = (target: Target) => (typeof target === "string" ? target : JSON.stringify(target));

/** The visible element for the target now, or null; one redrawn while being handed over counts as not yet. */
async function locate(session: Session, target: Target): Promise<ElementRef | null> {
  try {
    return await session.execute<ElementRef | null>(FIND_SCRIPT, ...query(target));
  } catch (error) {
    if (error instanceof WebDriverError && error.code === "stale element reference") return null;
    throw error;
  }
}

/** The visible element for the target, once there is one. */
export function find(session: Session, target: Target, timeoutMs = 15_000): Promise<ElementRef> {
  return waitFor(describe(target), async () => (await locate(session, target)) ?? undefined, timeoutMs);
}

/** True when the target is on screen now. */
export async function isShown(session: Session, target: Target): Promise<boolean> {
  return (await locate(session, target)) !== null;
}

// Runs in the page: whether the element keeps its place over two frames (a dialog may still be
// growing into place, and a click aimed at where its button was lands beside it).
const STABLE_SCRIPT = `
  const [element] = args;
  const place = () => JSON.stringify(element.getBoundingClientRect());
  const before = place();
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  return place() === before;`;

const RETRIED = new Set(["element click intercepted", "stale element reference"]);

/**
 * Clicks the target once it stays in place and nothing lies over it any more (the backdrop of a dialog
 * still closing, say).
 */
export async function click(session: Session, target: Target, timeoutMs = 15_000): Promise<void> {
  await waitFor(
    `${describe(target)} to take the click`,
    async () => {
      try {
        const element = await find(session, target, timeoutMs);
        if (!(await session.executeAsync<boolean>(STABLE_SCRIPT, element))) return undefined;
        await session.click(element);
        return true;
      } catch (error) {
        // Covered for a moment, or drawn anew between finding and clicking: look again.
        if (error instanceof WebDriverError && RETRIED.has(error.code)) return undefined;
        throw error;
      }
    },
    timeoutMs,
  );
}

/** Replaces an input's value by typing, as a person would, so the page's own handlers see every key. */
export async function type(session: Session, target: Target, text: string): Promise<void> {
  const input = await find(session, target);
  await session.sendKeys(input, `${Keys.control}a${Keys.release}${Keys.backspace}`);
  await session.sendKeys(input, text);
}

export function inputValue(session: Session, css: string): Promise<string> {
  return session.execute<string>("return document.querySelector(arguments[0]).value", css);
}

export function route(session: Session): Promise<string> {
  return session.execute<string>("return location.hash.replace(/^#/, '')");
}

/** Opens a route of the console (its routes live in the address's fragment). */
export async function goTo(session: Session, path: string): Promise<void> {
  await session.execute("location.hash = arguments[0]", `#${path}`);
  await waitForRoute(session, path);
}

export async function waitForRoute(session: Session, path: string, timeoutMs = 15_000): Promise<void> {
  await waitFor(`route ${path}`, async () => (await route(session)) === path || undefined, timeoutMs);
}

/** Reloads once the page's alert sounds are set up: leaving mid-setup can stall WebKit's web process. */
export async function reload(session: Session): Promise<void> {
  await waitFor("the alert sounds to load", async () =>
    (await session.execute<string | undefined>("return document.documentElement.dataset.sounds")) !== "loading" || undefined,
  30_000);
  await session.refresh();
  await waitFor("the console to render", () => session.execute<boolean>("return !!document.querySelector('#root > *')"), 30_000);
}

export async function fillSignIn(session: Session, email: string, password: string): Promise<void> {
  await type(session, "#email", email);
  await type(session, "#password", password);
}

export async function signIn(session: Session, email: string, password = PASSWORD): Promise<void> {
  await fillSignIn(session, email, password);
  await click(session, { css: "button", text: "Sign in", exact: true });
}

/** Registers through the form and sets the store up from the first template, ending in the signed-in layout. */
export async function registerStore(session: Session, email: string, restaurant = "Shell Bistro"): Promise<void> {
  await goTo(session, "/register");
  await type(session, "#restaurant-name", restaurant);
  await fillSignIn(session, email, PASSWORD);
  await click(session, { css: "button", text: "Create account" });
  await waitForRoute(session, "/initialize", 30_000);
  await find(session, "[data-template-id]", 30_000);
  await click(session, { css: "button", text: "Start My Restaurant" });
  await find(session, { testId: "merchant-layout" }, 60_000);
}

export async function signOut(session: Session): Promise<void> {
  await goTo(session, "/settings");
  await click(session, { css: "button", text: "Sign Out", exact: true });
  await click(session, { css: "[role=dialog] button", text: "Sign Out", exact: true });
  await waitForRoute(session, "/login");
}

/**
 * The first toast whose text matches, as "type: text", dismissed so a later one with the same text is a
 * new one. Patterns name the failure as well as the success, so a failure shows in the test's message.
 */
export async function seeToast(session: Session, pattern: RegExp, timeoutMs = 20_000): Promise<string> {
  const [element, status] = await waitFor(`a toast like ${pattern}`, async () =>
    (await session.execute<[ElementRef, string] | null>(
      `const pattern = new RegExp(arguments[0]);
       const toast = [...document.querySelectorAll("[role=alert]")].find((e) => pattern.test(e.textContent));
       return toast ? [toast, toast.dataset.toastType + ": " + toast.textContent] : null;`,
      pattern.source,
    )) ?? undefined,
  timeoutMs);
  await session.click(element);
  return status;
}

/**
 * Notes every toast the page shows from now on, so a test can find one that a later toast has already
 * replaced (the console shows one toast at a time).
 */
export async function recordToasts(session: Session): Promise<void> {
  await session.execute(`
    const seen = (window.__seenToasts = []);
    const note = () => document.querySelectorAll("[role=alert]").forEach((e) => {
      const shown = (e.dataset.toastType ? e.dataset.toastType + ": " : "") + e.textContent;
      seen.includes(shown) || seen.push(shown);
    });
    new MutationObserver(note).observe(document.body, { childList: true, subtree: true, characterData: true });`);
}

/** Waits until a toast containing `text` (noted as "type: text") was shown since `recordToasts`. */
export async function toastShown(session: Session, text: string, timeoutMs = 15_000): Promise<void> {
  await waitFor(`a toast with "${text}"`, async () =>
    (await session.execute<string[]>("return window.__seenToasts || []")).some((t) => t.includes(text)) || undefined,
  timeoutMs);
}

/** Waits until the gateway has admitted the console, so live events from now on reach it. */
export async function waitForLive(session: Session, timeoutMs = 30_000): Promise<void> {
  await waitFor("the live connection", async () =>
    (await session.execute<string | undefined>("return document.documentElement.dataset.gateway")) === "connected" || undefined,
  timeoutMs);
}

// Records what the console asks the page to play, and what WebKit made of it.
const SOUND_RECORDER = `
  if (window.__sounds) return;
  window.__sounds = [];
  const play = HTMLMediaElement.prototype.play;
  HTMLMediaElement.prototype.play = function () {
    const entry = { src: this.currentSrc || this.src, outcome: "pending", element: this };
    window.__sounds.push(entry);
    const started = play.call(this);
    started.then(() => (entry.outcome = "playing"), (error) => (entry.outcome = "refused: " + error.name));
    return started;
  };`;

export interface RecordedSound {
  src: string;
  outcome: string;
  played: number;
  error: number | null;
}

/** From now on, notes every sound the page starts (until it reloads). */
export async function recordSounds(session: Session): Promise<void> {
  await session.execute(SOUND_RECORDER);
}

export function recordedSounds(session: Session): Promise<RecordedSound[]> {
  return session.execute<RecordedSound[]>(
    "return (window.__sounds || []).map((s) => ({ src: s.src, outcome: s.outcome, played: s.element.played.length, error: s.element.error && s.element.error.code }))",
  );
}

/** Waits until the dashboard shows its figures instead of their loading marks. */
export async function waitForDashboard(session: Session): Promise<void> {
  const script = "return [...document.querySelectorAll('[data-testid=home-page] [data-value]')].map((e) => e.textContent)";
  await waitFor("the dashboard's figures", async () => {
    const figures = await session.execute<string[]>(script);
    return (figures.length > 0 && !figures.includes("...")) || undefined;
  }, 20_000);
}

// Finite animations (enter transitions) have ended; endless ones (spinners) do not count.
const SETTLED = `document.getAnimations().every((a) => a.playState !== "running" || a.effect?.getTiming().iterations === Infinity)`;

/** Saves the window's picture as artifacts/<name>.png once enter animations have settled. */
export async function screenshot(session: Session, name: string): Promise<void> {
  mkdirSync(artifacts, { recursive: true });
  await waitFor("settled animations", async () => (await session.execute<boolean>(`return ${SETTLED}`)) || undefined);
  writeFileSync(join(artifacts, `${name}.png`), Buffer.from(await session.screenshot(), "base64"));
}

/**
 * Both themes of what is on screen, switched with the sidebar's toggle so in-memory state stays; the
 * toggle is pressed from the page, since an open dialog holds pointer input.
 */
export async function screenshotsInBothThemes(session: Session, name: string): Promise<void> {
  const dark = () => session.execute<boolean>("return document.documentElement.classList.contains('dark')");
  const toggle = async () => {
    const was = await dark();
    await session.execute("document.querySelector('[data-testid=theme-toggle]').click()");
    await waitFor("the theme to switch", async () => (await dark()) !== was || undefined);
  };
  const started = await dark();
  for (const theme of ["light", "dark"]) {
    if ((await dark()) !== (theme === "dark")) await toggle();
    await screenshot(session, `${name}-${theme}`);
  }
  if ((await dark()) !== started) await toggle();
}
