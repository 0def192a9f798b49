// The store profile and the Square link in the real desktop shell, against the local stack and its
// stand-in of Square's API: a profile edit (euro, a tax, a logo) seen on the dashboard; connecting Square
// through the shell's URL opener and completing the authorisation as a browser would; importing the
// catalogue onto the menu page; pairing a Square Terminal by the code the console shows and paying an
// order there, which turns paid live; and disconnecting, which Square revokes. The pages, the pairing
// code among them, leave pictures in both themes.
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { bandedPicture } from "../lib/pictures";
import { click, find, goTo, openConsoleInShell, reload, screenshot, seeToast, signIn, type, waitFor } from "../lib/shellConsole";
import { readStack } from "../lib/stack";
import type { Session } from "../lib/webdriver";
import { call, createStore, findPlainItem, sql, stackEnv, submitDinerRound } from "../../../tools/bench-sync/harness.mjs";
import { DesktopHarness } from "./shellDesktop";

const harness = new DesktopHarness();
let session: Session;
let merchantId: string;
let orderId: string;
let standinUrl: string;
const logo = join(harness.home, "logo.png");

async function choose(select: string, option: string): Promise<void> {
  // Room below the field for its list, which opens downwards.
  await find(session, `#${select}`, 20_000);
  await session.execute("document.getElementById(arguments[0]).scrollIntoView({ block: 'start' })", select);
  await click(session, `#${select}`);
  await click(session, { css: "[role=option]", text: option, exact: true });
}

async function standin(control: string, body: unknown = {}): Promise<any> {
  return (await fetch(`${standinUrl}/__standin/${control}`, { method: "POST", body: JSON.stringify(body) })).json();
}

/** Asks for a pairing code on the Square page and answers the code the console shows. */
async function showPairingCode(): Promise<string> {
  await goTo(session, "/square");
  await click(session, "[data-pair-terminal]", 20_000);
  await find(session, { css: "[data-pairing-expiry]", text: "Valid until" }, 20_000);
  return session.execute<string>("return document.querySelector('[data-pairing-code]').textContent");
}

async function themed(name: string): Promise<void> {
  for (const theme of ["light", "dark"]) {
    await session.execute("localStorage.setItem('theme', arguments[0])", theme);
    await reload(session);
    await find(session, { testId: "merchant-layout" }, 30_000);
    await goTo(session, name === "profile" ? "/profile" : "/square");
    await find(session, name === "profile" ? "[data-profile-page]" : `[data-square-state=${name.split("-")[1]}]`, 20_000);
    await screenshot(session, `shell-${name}-${theme}`);
  }
  await session.execute("localStorage.setItem('theme', 'light')");
}

beforeAll(async () => {
  const env = stackEnv();
  const stack = readStack();
  const store = await createStore(env, "e2e-shell-square");
  merchantId = store.merchantId;
  const token = (await sql(`SELECT qr_code_token FROM tables WHERE merchant_id = '${merchantId}' AND is_active ORDER BY table_number LIMIT 1;`)).trim();
  orderId = await submitDinerRound(env, token, findPlainItem(await call(env, "/db/v1/rpc/diner_get_table", { p_token: token })), 2);
  bandedPicture(logo, 1200, 800);
  // Fresh sellers, checkouts that complete by themselves, and Terminals paired only when this test says so.
  standinUrl = env.VOREL_SQUARE_STANDIN_URL;
  await standin("reset");
  await standin("auto-pair", { enabled: false });
  await harness.start();
  ({ session } = await openConsoleInShell(harness, stack));
  await signIn(session, store.email, store.password);
  await find(session, { testId: "merchant-layout" }, 30_000);
}, 180_000);

afterAll(async () => {
  await standin("auto-pair", { enabled: true });
  await session?.delete();
  await harness.stop();
});

describe("store profile and the Square link", () => {
  it("saves euro, a tax and an uploaded logo, and the dashboard shows €", async () => {
    await goTo(session, "/profile");
    await find(session, "[data-profile-page]", 20_000);
    await choose("currency", "Euro");
    await click(session, "[data-add-tax]");
    await type(session, "[data-tax-name]", "VAT");
    await session.sendKeys(await session.findElement("[data-image-input]"), logo);
    await find(session, "[data-crop-dialog] .ReactCrop__crop-selection", 30_000);
    await click(session, "[data-apply-crop]");
    expect(await seeToast(session, /uploaded|Upload failed/)).toBe("success: Logo uploaded!");
    await click(session, "[data-profile-save]");
    expect(await seeToast(session, /Profile updated|Save failed/)).toBe("success: Profile updated!");
    const saved = (await sql(`SELECT currency_code || ' ' || currency || ' ' || (taxes->0->>'name') || ' ' || (taxes->0->>'value') || ' ' || (logo_url LIKE '%/logo_${merchantId}') FROM merchants WHERE id = '${merchantId}';`)).trim();
    expect(saved).toBe("EUR € VAT 8 true");
    await themed("profile");
    await goTo(session, "/home");
    await find(session, { css: "[data-testid=home-page]", text: "€" }, 20_000);
  });

  it("connects Square through the system browser and imports the catalogue onto the menu", async () => {
    await goTo(session, "/square");
    await find(session, "[data-square-state=disconnected]", 20_000);
    await themed("square-disconnected");
    await click(session, "[data-square-connect]");
    const url = await waitFor("the authorisation address in the URL opener", () => harness.opened().find((u) => u.includes("/oauth2/authorize?")), 20_000);
    // What the browser does: the seller allows access on Square's page, Square redirects to the backend.
    const page = await (await fetch(url)).text();
    const allow = new URL(page.match(/id="allow" href="([^"]+)"/)![1]!.replaceAll("&amp;", "&").replaceAll("&#38;", "&"), url);
    const toBackend = (await fetch(allow, { redirect: "manual" })).headers.get("location")!;
    const done = await fetch(toBackend, { redirect: "manual" });
    expect(await done.text()).toContain("Square is connected");

    await goTo(session, "/settings");
    await goTo(session, "/square");
    const seller = (await standin("state")).sellers[0].id as string;
    await find(session, { css: "[data-seller-id]", text: seller }, 20_000);
    await click(session, "[data-square-import]");
    expect(await seeToast(session, /Imported from Square|Import failed/, 60_000)).toBe("success: Imported from Square: 5 categories, 3 modifiers, 27 items.");
    await find(session, { css: "[data-unpriced-note]", text: "Square has no fixed price for Market Fish: imported as unavailable. Set a price on the menu page before selling." });
    await find(session, { css: "[data-stat=items]", text: "27" });
    await goTo(session, "/menu");
    await find(session, { css: "[data-testid=menu-page]", text: "Salads" }, 30_000);
    await click(session, { css: "[data-testid=menu-page] button", text: "Salads" });
    await find(session, { css: "[data-testid=menu-page]", text: "Caesar Salad" }, 20_000);
  });

  it("pairs a Square Terminal by the code it shows, and pays an order there that turns paid live", async () => {
    for (const theme of ["light", "dark"]) {
      await session.execute("localStorage.setItem('theme', arguments[0])", theme);
      await reload(session);
      await find(session, { testId: "merchant-layout" }, 30_000);
      await showPairingCode();
      await screenshot(session, `shell-square-pairing-${theme}`);
      await click(session, "[data-pairing-cancel]");
    }
    await session.execute("localStorage.setItem('theme', 'light')");
    await reload(session);
    await find(session, { testId: "merchant-layout" }, 30_000);
    const code = await showPairingCode();
    expect(code).toMatch(/^[A-Z0-9]{6}$/);
    // What the seller does: signs in on the Terminal with the code.
    await standin("pair", { code });
    expect(await seeToast(session, /Terminal paired|Operation failed/, 30_000)).toBe("success: Terminal paired");
    const paired = (await standin("state")).sellers[0].codes.find((c: { code: string }) => c.code === code);
    await find(session, { css: "[data-current-device]", text: paired.device_id });
    expect((await sql(`SELECT device_id FROM merchant_pos_integrations WHERE merchant_id = '${merchantId}';`)).trim()).toBe(paired.device_id);
    await themed("square-connected");

    await goTo(session, `/checkout/${orderId}`);
    await click(session, { css: "[data-testid=terminal-pay]", text: "Square Terminal Pay" }, 20_000);
    expect(await seeToast(session, /Square Terminal|failed/)).toBe("info: Please complete payment on Square Terminal.");
    await goTo(session, "/orders");
    await find(session, { css: `[data-order-id="${orderId}"]`, text: "PAID" }, 30_000);
    expect((await standin("state")).checkouts.at(-1).device_options.device_id).toBe(paired.device_id);
    expect((await sql(`SELECT paid::text || ' ' || (SELECT method FROM payments WHERE order_id = o.id) FROM orders o WHERE id = '${orderId}';`)).trim()).toBe("true TERMINAL_PAY");
  });

  it("disconnects, and Square revokes the app's access", async () => {
    await goTo(session, "/square");
    await click(session, "[data-square-disconnect]", 20_000);
    await click(session, { css: "[role=dialog] button", text: "Confirm", exact: true });
    expect(await seeToast(session, /Square disconnected|Operation failed/)).toBe("success: Square disconnected");
    await find(session, "[data-square-state=disconnected]");
    expect((await sql(`SELECT count(*) FROM merchant_pos_integrations WHERE merchant_id = '${merchantId}';`)).trim()).toBe("0");
    const after = await standin("state");
    expect(after.revocations).toEqual([{ seller: after.sellers[0].id, by: "merchant_id" }]);
  });
});
