// The scan page reading a table's code from a running camera (Chromium's fake capture device playing a
// video of the code printed on the table), and bringing the table up with the round its diner sent.
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { launchBrowser, type Browser } from "../lib/browser";
import { artifacts, openConsole, screenshot, signIn } from "../lib/console";
import { qrCamera } from "../lib/fakeCamera";
import { readStack } from "../lib/stack";
import { call, createStore, findPlainItem, sql, stackEnv, submitDinerRound } from "../../../tools/bench-sync/harness.mjs";

let browser: Browser;
let page: Page;
let tableNumber: string;

beforeAll(async () => {
  const env = stackEnv();
  const stack = readStack();
  const store = await createStore(env, "e2e-scan");
  const [number, token] = (await sql(
    `SELECT table_number, qr_code_token FROM tables WHERE merchant_id = '${store.merchantId}' AND is_active ORDER BY table_number LIMIT 1;`,
  )).trim().split("|");
  tableNumber = number!;
  const item = findPlainItem(await call(env, "/db/v1/rpc/diner_get_table", { p_token: token }));
  await submitDinerRound(env, token!, item, 2);
  const link = `${stack.backendUrl.replace(/\/+$/, "")}/diner/t/${token}`;
  browser = await launchBrowser(qrCamera(link, join(artifacts, "scan-camera.y4m")));
  ({ page } = await openConsole(browser.context, stack));
  await signIn(page, store.email, store.password);
  await page.getByTestId("merchant-layout").waitFor({ timeout: 30_000 });
}, 120_000);

afterAll(async () => {
  await browser?.close();
});

describe("scanning a table's code with the camera", () => {
  it("decodes the code from the camera's frames, stops the camera and shows the table with its order", async () => {
    await page.goto(page.url().replace(/#.*$/, "#/scan"));
    await page.getByRole("button", { name: "Start Camera", exact: true }).click();
    const table = page.locator(`[data-scanned-table="${tableNumber}"]`);
    await table.locator('[data-scan-status="ACTIVE"]').waitFor({ timeout: 30_000 });
    await page.locator("[data-scan-order] li").first().waitFor();
    expect(await page.locator("[data-scan-video]").evaluate((video: HTMLVideoElement) => video.srcObject)).toBeNull();
    expect(await page.locator("#qr-reader-desktop").isVisible()).toBe(false);
    await screenshot(page, "tables-scan-camera-found");
  });
});
