// Building a menu in the real desktop shell: a category named in French, an item with a cropped
// picture and a required option group, translated through the stack's fake provider, categories
// reordered from the keyboard, and a dish marked sold out that no diner can order any more.
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { bandedPicture, jpegSize } from "../lib/pictures";
import { click, find, goTo, inputValue, isShown, openConsoleInShell, reload, screenshot, screenshotsInBothThemes, signIn, type, waitFor } from "../lib/shellConsole";
import { readStack, type Stack } from "../lib/stack";
import type { Session } from "../lib/webdriver";
import { call, createStore, sql, stackEnv } from "../../../tools/bench-sync/harness.mjs";
import { DesktopHarness } from "./shellDesktop";

const harness = new DesktopHarness();
let stack: Stack;
let env: Record<string, string>;
let session: Session;
let merchantId: string;
let itemId: string;

const row = async (query: string) => (await sql(query)).trim();
const categoryOrder = async () => (await row(
  `SELECT string_agg(default_name, ',' ORDER BY sort_order, default_name) FROM categories WHERE merchant_id = '${merchantId}' AND is_active`));
const dinerMenu = async () => {
  const token = await row(`SELECT qr_code_token FROM tables WHERE merchant_id = '${merchantId}' AND is_active ORDER BY table_number LIMIT 1`);
  return { token, menu: await call(env, "/db/v1/rpc/diner_get_table", { p_token: token }) };
};

beforeAll(async () => {
  stack = readStack();
  env = stackEnv();
  const store = await createStore(env, "e2e-menu-manage");
  merchantId = store.merchantId;
  await sql(`UPDATE merchants SET supported_languages = '["en-US","fr-FR"]'::jsonb, default_language_code = 'en-US' WHERE id = '${merchantId}';`);
  await harness.start();
  ({ session } = await openConsoleInShell(harness, stack));
  await signIn(session, store.email, store.password);
  await find(session, { testId: "merchant-layout" }, 30_000);
}, 180_000);

afterEach(async (context) => {
  if (context.task.result?.state === "fail" && session) {
    await screenshot(session, `shell-menu-manage-failure-${context.task.name.replace(/\W+/g, "-").slice(0, 60)}`).catch(() => undefined);
  }
});

afterAll(async () => {
  await session?.delete();
  await harness.stop();
});

describe("menu management in the shell", () => {
  it("creates a category whose French name is edited after the automatic translation", async () => {
    await goTo(session, "/category-manage");
    await find(session, "[data-category-card]", 30_000);
    await click(session, "[data-header-add]");
    await type(session, "[role=dialog] input[name=category_name]", "Night Specials");
    await click(session, "[role=dialog] [data-icon=soup]");
    await click(session, "[role=dialog] [data-colour=amber]");
    await click(session, "[role=dialog] [data-ai-translate]");
    await find(session, '[role=dialog] [data-translation="fr-FR"]', 20_000);
    expect(await session.execute<string>("return document.querySelector('[role=dialog] input[name=\"name-fr-FR\"]').value")).toBe("[fr] Night Specials");
    await type(session, '[role=dialog] input[name="name-fr-FR"]', "Spécialités du soir");
    await click(session, "[role=dialog] [data-save-category]");
    await find(session, '[data-category-card="Night Specials"]', 20_000);
    await waitFor("the French name stored", async () => (await row(
      `SELECT t.translated_name FROM category_translations t JOIN categories c ON c.id = t.category_id
        WHERE c.merchant_id = '${merchantId}' AND c.default_name = 'Night Specials' AND t.language_code = 'fr-FR'`)) === "Spécialités du soir" || undefined, 20_000);
    expect(await row(`SELECT icon_name || ' ' || icon_background_color FROM categories WHERE merchant_id = '${merchantId}' AND default_name = 'Night Specials'`))
      .toBe("soup #fef3c7");
  });

  it("reorders two categories from the keyboard", async () => {
    const before = (await categoryOrder()).split(",");
    const first = await session.findElement(`[data-category-card="${before[0]}"] [data-drag-handle]`);
    await session.execute("arguments[0].focus()", first);
    for (const key of ["\uE00D", "\uE015", "\uE00D"]) await session.sendKeys(first, key);
    const expected = [before[1], before[0], ...before.slice(2)].join(",");
    await waitFor("the new order stored", async () => (await categoryOrder()) === expected || undefined, 20_000);
    await find(session, `[data-category-card]:first-child[data-category-card="${before[1]}"]`, 20_000);
  });

  it("creates an item with a cropped picture, a required option group and its translation", async () => {
    const picture = join(harness.home, "wide.png");
    bandedPicture(picture, 4000, 3000);
    await goTo(session, "/item-manage");
    await find(session, "[data-item-card]", 30_000);
    await click(session, '[data-filter="Night Specials"]');
    await click(session, "[data-header-add]");
    await type(session, "[role=dialog] input[name=item_name]", "Galaxy Burger");
    await type(session, "[role=dialog] input[name=item_price]", "8.50");
    await session.sendKeys(await session.findElement("[role=dialog] [data-image-input]"), picture);
    // The selection appears once the picture has loaded; only then is there something to apply.
    await find(session, "[data-crop-dialog] .ReactCrop__crop-selection", 30_000);
    await click(session, "[data-apply-crop]");
    // The owner goes straight on to the category while the crop dialog fades out: one click opens the list.
    await session.clickWithKeys(await session.findElement('[role=dialog] [role=combobox][aria-label="Category"]'), []);
    await find(session, '[role=listbox] [role=option][aria-selected=true]', 5_000);
    await session.clickWithKeys(await session.findElement('[role=dialog] [role=combobox][aria-label="Category"]'), []);
    await waitFor("the category list to close", async () => !(await isShown(session, "[role=listbox]")) || undefined, 5_000);
    await find(session, "[data-item-image] img[src^='blob:']", 30_000);
    await waitFor("the crop dialog to leave", async () => !(await isShown(session, "[data-crop-dialog]")) || undefined);

    await click(session, "[role=dialog] [data-new-group]");
    await type(session, "[role=dialog] input[name=group_name]", "Sauce");
    await click(session, "[role=dialog] [data-group-required] button");
    await type(session, "[role=dialog] input[name=option-name-0]", "Ketchup");
    await click(session, "[role=dialog] [data-add-option]");
    await type(session, "[role=dialog] input[name=option-name-1]", "Aioli");
    await type(session, "[role=dialog] input[name=option-price-1]", "0.5");
    await click(session, "[role=dialog] [data-save-group]");
    await waitFor("the group editor to leave", async () => !(await isShown(session, "[role=dialog] [data-save-group]")) || undefined);
    await find(session, '[data-item-group="Sauce"] [aria-checked=true]', 20_000);

    await click(session, "[role=dialog] [data-ai-translate]");
    await find(session, '[role=dialog] [data-translation="fr-FR"]', 20_000);
    await click(session, "[role=dialog] [data-save-item]");
    await find(session, '[data-item-card="Galaxy Burger"]', 30_000);

    itemId = await row(`SELECT id FROM items WHERE merchant_id = '${merchantId}' AND default_name = 'Galaxy Burger'`);
    expect(await row(`SELECT c.default_name || ' ' || i.base_price FROM items i JOIN categories c ON c.id = i.category_id WHERE i.id = '${itemId}'`))
      .toBe("Night Specials 8.50");
    expect(await row(`SELECT translated_name FROM item_translations WHERE item_id = '${itemId}' AND language_code = 'fr-FR'`)).toBe("[fr] Galaxy Burger");
    expect(await row(`SELECT g.is_required || ' ' || g.min_selections || ' ' || string_agg(o.name || '=' || o.price_adjustment, ',' ORDER BY o.sort_order)
      FROM item_modifier_groups l JOIN modifier_groups g ON g.id = l.modifier_group_id JOIN modifier_options o ON o.group_id = g.id
      WHERE l.item_id = '${itemId}' GROUP BY g.id`)).toBe("true 1 Ketchup=0.00,Aioli=0.50");

    const [large, small] = (await row(`SELECT image_large_url || ' ' || image_small_url FROM items WHERE id = '${itemId}'`)).split(" ");
    expect(large).toMatch(new RegExp(`/${merchantId}/item_${itemId}$`));
    for (const [url, side] of [[large!, 900], [small!, 300]] as const) {
      const bytes = Buffer.from(await (await fetch(url)).arrayBuffer());
      expect(jpegSize(bytes)).toEqual({ width: side, height: side });
      // WebKit's encoder tags its output with sRGB; the editor drops the tag, which costs every decode.
      expect(bytes.includes("ICC_PROFILE")).toBe(false);
    }
  }, 120_000);

  it("marks the item sold out: the menu page and the diners can no longer order it", async () => {
    const { token, menu } = await dinerMenu();
    expect(menu.menu.items.find((i: { id: string }) => i.id === itemId)?.is_available).toBe(true);
    await click(session, '[data-item-card="Galaxy Burger"] [data-flag=is_available] button');
    await waitFor("sold out stored", async () => (await row(`SELECT is_available FROM items WHERE id = '${itemId}'`)) === "f" || undefined, 20_000);
    await goTo(session, "/menu");
    await find(session, `[data-item-id="${itemId}"].opacity-50`, 20_000);
    const after = await dinerMenu();
    expect(after.menu.menu.items.find((i: { id: string }) => i.id === itemId)?.is_available).toBe(false);
    const round = await call(env, "/db/v1/rpc/diner_submit_round", { p_token: token, p_items: [{ item_id: itemId, quantity: 1 }] });
    expect(round.success).toBe(false);
  });
});

describe("prices and taxes as typed", () => {
  it("keeps a negative option price between -1 and 0 with its sign", async () => {
    await goTo(session, "/modifier-manage");
    await click(session, '[data-group-card="Sauce"]');
    await click(session, "[role=dialog] [data-add-option]");
    await type(session, "[role=dialog] input[name=option-name-2]", "No sauce");
    await type(session, "[role=dialog] input[name=option-price-2]", "-0.5");
    expect(await inputValue(session, "[role=dialog] input[name=option-price-2]")).toBe("-0.5");
    await screenshotsInBothThemes(session, "shell-modifier-negative-price");
    await click(session, "[role=dialog] [data-save-group]");
    await waitFor("the option stored", async () => (await row(
      `SELECT o.price_adjustment FROM modifier_options o JOIN modifier_groups g ON g.id = o.group_id
        WHERE g.merchant_id = '${merchantId}' AND o.name = 'No sauce'`)) || undefined, 20_000);
    expect(await row(`SELECT o.price_adjustment FROM modifier_options o JOIN modifier_groups g ON g.id = o.group_id
      WHERE g.merchant_id = '${merchantId}' AND o.name = 'No sauce'`)).toBe("-0.50");
  });

  it("shows the rate a tax below 1 is charged at and asks before saving it", async () => {
    const taxes = () => row(`SELECT taxes::text FROM merchants WHERE id = '${merchantId}'`);
    const before = await taxes();
    await goTo(session, "/profile");
    await click(session, "[data-add-tax]");
    await type(session, "[data-tax-row]:last-child [data-tax-value]", "0.5");
    await find(session, { css: "[data-tax-row]:last-child [data-tax-charged]", text: "Charged as 50%" });
    await click(session, "[data-profile-save]");
    await find(session, { css: "[role=dialog]", text: "0.5 means 50%" });
    await screenshotsInBothThemes(session, "shell-profile-tax-below-one");
    await click(session, { css: "[role=dialog] button", text: "Cancel", exact: true });
    await waitFor("the question to close", async () => !(await isShown(session, "[role=dialog]")) || undefined);
    expect(await taxes()).toBe(before);
  });
});

describe("screens for review", () => {
  it("captures the three pages and their editors in both themes", async () => {
    for (const theme of ["light", "dark"]) {
      await session.execute("localStorage.setItem('theme', arguments[0])", theme);
      await reload(session);
      await find(session, { testId: "merchant-layout" }, 30_000);
      // Each editor is pictured once its stored translations and links have loaded.
      const shots: [string, string, string, string][] = [
        ["/category-manage", "[data-category-card]", '[data-category-card="Night Specials"] [data-open-category]', '[role=dialog] [data-translation="fr-FR"]'],
        ["/item-manage", "[data-item-card]", '[data-item-card="Galaxy Burger"]', '[role=dialog] [data-item-group="Sauce"] [aria-checked=true]'],
        ["/modifier-manage", "[data-group-card]", '[data-group-card="Sauce"]', "[role=dialog] input[name=option-name-1]"],
      ];
      for (const [path, card, open, loaded] of shots) {
        const name = path.slice(1);
        await goTo(session, path);
        await find(session, card, 30_000);
        await screenshot(session, `shell-${name}-${theme}`);
        await click(session, open);
        await find(session, loaded, 20_000);
        if (name === "item-manage") await find(session, '[role=dialog] [data-translation="fr-FR"]', 20_000);
        await screenshot(session, `shell-${name}-editor-${theme}`);
        await session.execute("window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))");
      }
    }
  }, 300_000);
});
