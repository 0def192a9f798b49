// The tables of a store in the real desktop shell: a table is laid out in table management, its printed
// sheet carries the diner link, a diner ordering with that code turns the table ACTIVE on the live floor,
// the scan page brings the table up from a picture of the code, and the floor resets it. The camera path
// runs in Chromium (tablesScan.test.ts): WebKit's mock camera shows only a test pattern, and now and then
// leaves the web process hanging.
import { execFile } from "node:child_process";
import { existsSync, mkdirSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { artifacts } from "../lib/console";
import { click, find, goTo, isShown, openConsoleInShell, reload, screenshot, signIn, type, waitFor } from "../lib/shellConsole";
import { readStack, type Stack } from "../lib/stack";
import type { Session } from "../lib/webdriver";
import { call, createStore, findPlainItem, sql, stackEnv, submitDinerRound } from "../../../tools/bench-sync/harness.mjs";
import { DesktopHarness } from "./shellDesktop";

const run = promisify(execFile);
const DINER_SIM = fileURLToPath(new URL("../../../tools/diner-sim/diner-sim.mjs", import.meta.url));

const harness = new DesktopHarness();
const downloads = join(harness.home, "downloads");
let stack: Stack;
let env: Record<string, string>;
let session: Session;
let merchantId: string;
let token: string;
let sheetPicture: string;

const tableRow = async (number: string) => {
  const [id, status, qr, session] = (await sql(
    `SELECT id, status, qr_code_token, coalesce(current_session_id::text, '') FROM tables WHERE merchant_id = '${merchantId}' AND table_number = '${number}';`,
  )).trim().split("|");
  return { id: id!, status: status!, token: qr!, session: session! };
};

const tile = (number: string, status?: string) => `[data-table-tile="${number}"]${status ? `[data-status="${status}"]` : ""}`;

beforeAll(async () => {
  stack = readStack();
  env = stackEnv();
  const store = await createStore(env, "e2e-shell-tables");
  merchantId = store.merchantId;
  // Downloads land where the desktop's user directories say, as for any desktop user.
  mkdirSync(join(harness.home, "config"), { recursive: true });
  mkdirSync(downloads, { recursive: true });
  writeFileSync(join(harness.home, "config", "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  process.env.VOREL_E2E_DESKTOP_LOG ??= join(artifacts, "shell-tables-desktop.log");
  mkdirSync(artifacts, { recursive: true });
  await harness.start();
  ({ session } = await openConsoleInShell(harness, stack));
  await signIn(session, store.email, store.password);
  await find(session, { testId: "merchant-layout" }, 30_000);
}, 180_000);

afterEach(async (context) => {
  if (context.task.result?.state === "fail" && session) {
    await screenshot(session, `shell-tables-failure-${context.task.name.replace(/\W+/g, "-").slice(0, 60)}`).catch(() => undefined);
  }
});

afterAll(async () => {
  await session?.delete();
  await harness.stop();
});

describe("tables in the shell", () => {
  it("creates a table in table management, refusing a capacity of 0 with a clear message", async () => {
    await goTo(session, "/table-manage");
    await find(session, "[data-manage-card]", 30_000);
    await click(session, { css: "button", text: "+ Add", exact: true });
    await type(session, "[role=dialog] input[name=table_number]", "42");
    await type(session, "[role=dialog] input[name=capacity]", "0");
    await click(session, "[role=dialog] [data-shape=round]");
    await click(session, { css: "[role=dialog] button[type=submit]", text: "Create" });
    await find(session, { css: "[role=dialog] [role=alert]", text: "Capacity must be at least 1" });
    await type(session, "[role=dialog] input[name=capacity]", "6");
    await click(session, { css: "[role=dialog] button[type=submit]", text: "Create" });
    await find(session, { css: "[role=alert]", text: "Table created" });
    await find(session, '[data-manage-card="42"]', 20_000);
    const row = await tableRow("42");
    expect(row.token).toMatch(/^VR[A-HJ-NP-Za-km-np-z2-9]{8}$/);
    token = row.token;
  });

  it("downloads the table's sheet, whose code reads back as the diner link", async () => {
    await click(session, { css: '[data-manage-card="42"] button', text: "QR Code" });
    await find(session, "[role=dialog] img[data-manage-qr]");
    await click(session, "[role=dialog] [data-download-sheet]");
    const pdf = join(downloads, "Table_42_QRCode.pdf");
    await waitFor("the downloaded sheet", () => existsSync(pdf) || undefined, 20_000);
    // The shell saves without asking, so it says where the file went.
    await find(session, { css: "[role=alert]", text: `Saved to ${pdf}` }, 20_000);
    sheetPicture = join(artifacts, "shell-tables-sheet");
    await waitFor("a complete PDF", async () => {
      try {
        await run("pdftoppm", ["-r", "100", "-png", "-singlefile", pdf, sheetPicture]);
        return true;
      } catch {
        return undefined;
      }
    }, 20_000);
    sheetPicture += ".png";
    const { stdout } = await run("zbarimg", ["--raw", "-q", sheetPicture]);
    expect(stdout.trim()).toBe(`${stack.backendUrl.replace(/\/+$/, "")}/diner/t/${token}`);
    const { stdout: text } = await run("pdftotext", [pdf, "-"]);
    expect(text).toContain("Table 42");
    await session.execute("window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))");
  });

  it("turns the table ACTIVE on the live floor when a diner orders with its code", async () => {
    await goTo(session, "/tables");
    await find(session, tile("42", "AVAILABLE"), 20_000);
    const { stdout } = await run(process.execPath, [DINER_SIM, "order", "--token", token, "--random", "2"], { env: { ...process.env, ...env } });
    expect(stdout).toMatch(/order .* round 1/);
    await find(session, { css: tile("42", "ACTIVE"), text: "0m" }, 20_000);
    // Reserving a table with seated diners is not offered, and the backend refuses it all the same.
    await click(session, tile("42"));
    await find(session, '[data-floor-panel="42"] [data-session-order] li', 15_000);
    expect(await isShown(session, { css: '[data-floor-panel="42"] button', text: "Reserve", exact: true })).toBe(false);
    const refused = await session.executeAsync<{ error: { message: string } | null }>(
      "const id = args[0]; return window.api.reserveTable(id);", (await tableRow("42")).id,
    );
    expect(refused.error?.message).toBe("Table 42 has diners seated and cannot be reserved");
    expect((await tableRow("42")).status).toBe("ACTIVE");
  });

  it("brings the table up with its open order from a picture of its code", async () => {
    await goTo(session, "/scan");
    await find(session, { css: "button", text: "Start Camera", exact: true });
    const input = await session.findElement("[data-scan-picture]");
    await session.sendKeys(input, sheetPicture);
    await find(session, { css: '[data-scanned-table="42"] [data-scan-status="ACTIVE"]', text: "Active" }, 20_000);
    await find(session, "[data-scan-order] li", 15_000);
    await find(session, { css: '[data-scanned-table="42"] button', text: "Confirm Order" });
    await screenshot(session, "shell-tables-scan-found");
  });

  it("resets the table from the floor, which shows it free again", async () => {
    await goTo(session, "/tables");
    await click(session, tile("42"));
    await click(session, { css: '[data-floor-panel="42"] button', text: "Reset", exact: true });
    await click(session, { css: "[role=dialog] button", text: "Reset", exact: true });
    await find(session, { css: "[role=alert]", text: "Table reset" });
    await find(session, tile("42", "AVAILABLE"), 20_000);
    expect(await tableRow("42")).toMatchObject({ status: "AVAILABLE", session: "" });
    await find(session, { css: '[data-floor-panel="42"] button', text: "Reserve", exact: true });
  });
});

describe("screens for review", () => {
  beforeAll(async () => {
    // Ten tables of mixed shapes and states: the template's ten less one, and the table made above.
    const item = findPlainItem(await call(env, "/db/v1/rpc/diner_get_table", { p_token: token }));
    await sql(`UPDATE tables SET is_active = false WHERE merchant_id = '${merchantId}' AND table_number = 'B4';
      UPDATE tables SET table_shape = 'round', capacity = 5 WHERE merchant_id = '${merchantId}' AND table_number = '3';
      UPDATE tables SET table_shape = 'rectangle', capacity = 8 WHERE merchant_id = '${merchantId}' AND table_number = '4';
      UPDATE tables SET status = 'RESERVED' WHERE merchant_id = '${merchantId}' AND table_number = '5';`);
    for (const number of ["1", "42", "B2"]) await submitDinerRound(env, (await tableRow(number)).token, item, 2);
    await call(env, "/db/v1/rpc/diner_call_staff", { p_token: (await tableRow("2")).token, p_request_type: "waiter" }).catch(() => undefined);
    await submitDinerRound(env, (await tableRow("B1")).token, item, 1);
    await call(env, "/db/v1/rpc/diner_call_staff", { p_token: (await tableRow("B1")).token, p_request_type: "bill" });
  }, 60_000);

  it("captures the floor, the panel, the scan page and table management in both themes and sizes", async () => {
    for (const [width, height] of [[1200, 800], [960, 680]] as const) {
      await session.setWindowSize(width, height).catch(() => undefined);
      for (const theme of ["light", "dark"]) {
        const suffix = `${theme}-${width}x${height}`;
        await session.execute("localStorage.setItem('theme', arguments[0])", theme);
        await reload(session);
        await find(session, { testId: "merchant-layout" }, 30_000);
        await goTo(session, "/tables");
        await find(session, tile("42", "ACTIVE"), 20_000);
        await find(session, tile("B1", "BILL_REQUESTED"), 20_000);
        await screenshot(session, `shell-tables-floor-${suffix}`);
        await click(session, tile("42"));
        await find(session, '[data-floor-panel="42"] [data-session-order] li', 15_000);
        await screenshot(session, `shell-tables-panel-${suffix}`);
        await goTo(session, "/scan");
        await find(session, { css: "button", text: "Start Camera", exact: true });
        await screenshot(session, `shell-tables-scan-${suffix}`);
        await session.sendKeys(await session.findElement("[data-scan-picture]"), sheetPicture);
        await click(session, { css: '[data-scanned-table="42"] button', text: "Manage Table" }, 20_000);
        await find(session, "[role=dialog] img[data-table-qr]");
        await screenshot(session, `shell-tables-session-panel-${suffix}`);
        await goTo(session, "/table-manage");
        await find(session, '[data-manage-card="42"]', 20_000);
        await screenshot(session, `shell-tables-manage-${suffix}`);
      }
    }
    expect(readdirSync(artifacts).filter((f) => f.startsWith("shell-tables-") && f.endsWith("x680.png")).length).toBe(10);
  }, 300_000);
});
