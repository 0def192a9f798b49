// Menu page figures in the desktop shell: a store of 2,000 items with JPEG pictures in 40 categories; the
// page's first render once the console has booted, switching category, each keystroke of a search (p95
// of each against 100 ms), and adding 50 items to the cart. Every figure runs from the action to the first frame painted after the page
// shows its result. Needs the local stack (`scripts/stack up`) and a built shell with the console
// embedded; VOREL_SHELL_BINARY picks another build of the shell than build/asan.
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { runnerImport } from "vite";
import { createStore, openShellSignedIn, percentile, sql, stackEnv, TIME_TO_PAINT } from "../bench-sync/harness.mjs";

const CATEGORIES = 40;
const ITEMS = 2_000;
// Reloads for each kind of first render: enough that the p95 is not simply the slowest one.
const FIRST_RENDERS = 20;
const ADDS = 50;
const TARGET_P95_MS = 100;

/**
 * A photo-like JPEG at the two sizes the item editor uploads (the full picture and the card's
 * thumbnail), encoded by Chromium's canvas and untagged as the editor's own are, stored in the merchant's folder.
 */
async function uploadPictures(env, store) {
  const { module: { untagJpeg } } = await runnerImport(fileURLToPath(new URL("../../app/menu/crop/untagJpeg.ts", import.meta.url)));
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ["--no-sandbox", "--disable-gpu"] });
  try {
    const page = await browser.newPage();
    const urls = {};
    for (const [kind, side] of [["large", 900], ["small", 300]]) {
      const base64 = await page.evaluate(async (side) => {
        const canvas = Object.assign(document.createElement("canvas"), { width: side, height: side });
        const g = canvas.getContext("2d");
        const sky = g.createLinearGradient(0, 0, side, side);
        sky.addColorStop(0, "#f4a261");
        sky.addColorStop(1, "#2a9d8f");
        g.fillStyle = sky;
        g.fillRect(0, 0, side, side);
        for (let n = 0; n < 60; n++) {
          g.fillStyle = `hsl(${(n * 47) % 360} 60% ${40 + (n % 5) * 8}%)`;
          g.beginPath();
          g.arc(((n * 131) % side), ((n * 197) % side), side / (6 + (n % 7)), 0, Math.PI * 2);
          g.fill();
        }
        const blob = await new Promise((resolve) => canvas.toBlob(resolve, "image/jpeg", 0.92));
        const bytes = new Uint8Array(await blob.arrayBuffer());
        return btoa(Array.from(bytes, (b) => String.fromCharCode(b)).join(""));
      }, side);
      const path = `merchant-images/${store.merchantId}/bench_${kind}.jpg`;
      const answer = await fetch(`${env.VOREL_BACKEND_URL}/storage/v1/object/${path}`, {
        method: "PUT",
        headers: { apikey: env.VOREL_ANON_KEY, Authorization: `Bearer ${store.token}`, "Content-Type": "image/jpeg", "x-upsert": "true" },
        body: untagJpeg(Buffer.from(base64, "base64")),
      });
      if (!answer.ok) throw new Error(`uploading the ${kind} picture: ${answer.status} ${await answer.text()}`);
      urls[kind] = `${env.VOREL_BACKEND_URL}/storage/v1/public/${path}`;
    }
    return urls;
  } finally {
    await browser.close();
  }
}

/** 40 categories of 50 items each, every item with picture addresses of its own. */
async function fillStore(merchantId, pictures) {
  await sql(`UPDATE items SET is_active = false WHERE merchant_id = '${merchantId}';
             UPDATE categories SET is_active = false WHERE merchant_id = '${merchantId}';
             INSERT INTO categories (merchant_id, default_name, sort_order)
               SELECT '${merchantId}', 'Bench ' || n, n FROM generate_series(1, ${CATEGORIES}) n;
             INSERT INTO items (merchant_id, category_id, default_name, default_description, base_price,
                                image_large_url, image_small_url, sort_order)
               SELECT '${merchantId}', c.id, 'Dish ' || n, 'House dish number ' || n, 5 + n % 20,
                      '${pictures.large}?item=' || n, '${pictures.small}?item=' || n, n
               FROM generate_series(1, ${ITEMS}) n
               JOIN categories c ON c.merchant_id = '${merchantId}' AND c.default_name = 'Bench ' || (1 + (n - 1) % ${CATEGORIES});`);
}

async function main() {
  const env = stackEnv();
  const store = await createStore(env, "bench-menu");
  await fillStore(store.merchantId, await uploadPictures(env, store));
  const { shell, harness, session } = await openShellSignedIn(env, store);
  try {
    const measure = (action, ready) => session.executeAsync(TIME_TO_PAINT, action, ready);

    // The cost of one painted frame with nothing to do, for reading the other figures on a loaded machine.
    const idle = [];
    for (let i = 0; i < 20; i++) idle.push(await measure("", "() => true"));

    // Every tab is mounted, hidden, with the console, and its lists load once the boot's pull is done; staff
    // who open the menu after that see the page it already holds, and only those who open it at once wait
    // for its first read. Both are measured, on reloads taken in turn; the first is held to the target.
    const shown = "() => document.querySelector('[data-testid=menu-item]')?.checkVisibility()";
    const heldItems = "return !!document.querySelector('[data-testid=menu-item]')";
    const firstRender = { loaded: [], atBoot: [] };
    for (let i = 0; i < 2 * FIRST_RENDERS; i++) {
      await shell.reload(session);
      await shell.goTo(session, "/home");
      await shell.find(session, { testId: "home-page" }, 30_000);
      await shell.waitFor("the boot's pull", async () => (await session.execute("return !!window.__offlineReadyState?.ready")) || undefined, 30_000);
      const atBoot = i % 2 === 1;
      if (!atBoot) await shell.waitFor("the hidden menu's items", async () => (await session.execute(heldItems)) || undefined, 30_000);
      (atBoot ? firstRender.atBoot : firstRender.loaded).push(await measure("location.hash = '#/menu'", shown));
    }

    // The rail fills once the store's categories have synced, which can come after the first items.
    await shell.waitFor(
      "the store's categories on the rail",
      async () => (await session.execute("return document.querySelectorAll('[data-testid=menu-categories] button').length")) > CATEGORIES || undefined,
      60_000,
    );
    const switching = [];
    for (let i = 1; i <= CATEGORIES; i++) {
      const entry = `document.querySelectorAll('[data-testid=menu-categories] button')[${i}]`;
      switching.push(await measure(`${entry}.click()`, `() => ${entry}.getAttribute('aria-pressed') === 'true'`));
    }
    await session.execute("document.querySelector('[data-testid=menu-categories] button').click()");

    const typing = [];
    const query = "dish 1234";
    for (let n = 1; n <= query.length; n++) {
      typing.push(await measure(
        `const input = document.querySelector('header input[type=search]');
         Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, ${JSON.stringify(query.slice(0, n))});
         input.dispatchEvent(new Event('input', { bubbles: true }));`,
        "() => true",
      ));
    }
    await session.execute(`const input = document.querySelector('header input[type=search]');
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, '');
      input.dispatchEvent(new Event('input', { bubbles: true }));`);

    const adding = [];
    const started = Date.now();
    for (let i = 0; i < ADDS; i++) {
      const before = await session.execute("return document.querySelector('[data-testid=cart-total]').textContent");
      adding.push(await measure(
        `document.querySelectorAll('[data-testid=menu-item-add]')[${i % 30}].click()`,
        `() => document.querySelector('[data-testid=cart-total]').textContent !== ${JSON.stringify(before)}`,
      ));
    }
    const addTotal = Date.now() - started;

    const line = (name, values) => {
      const sorted = values.slice().sort((a, b) => a - b);
      const p95 = percentile(sorted, 95);
      console.log(`${name.padEnd(26)} n=${sorted.length}  p50=${percentile(sorted, 50).toFixed(1)} ms  p95=${p95.toFixed(1)} ms  max=${sorted.at(-1).toFixed(1)} ms`);
      return p95;
    };
    console.log(`bench-menu: ${ITEMS} items with pictures in ${CATEGORIES} categories, menu page in the desktop shell`);
    line("idle frame", idle);
    const p95s = [line("first render", firstRender.loaded), line("switching category", switching), line("search keystroke", typing)];
    line("  first render at boot", firstRender.atBoot);
    line("adding an item", adding);
    console.log(`adding ${ADDS} items: ${addTotal} ms in all`);
    console.log(`target p95 < ${TARGET_P95_MS} ms (render, switch, search): ${p95s.every((p) => p < TARGET_P95_MS) ? "met" : "NOT met"}`);
    await session.delete();
  } finally {
    await harness.stop();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
