// Text that holds printer commands reaches the kitchen printer as plain text. A diner's order whose
// stored note, item name, option and table number carry ESC and GS bytes (a drawer pulse, double size,
// a cut), as rows written before such text was refused or tidied would, is confirmed in the real shell:
// the fake printer receives only the ticket's own commands, one cut and no drawer pulse.
import { copyFileSync, existsSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";
import { artifacts } from "../lib/console";
import { FakePrinter } from "../lib/printerRig";
import * as shell from "../lib/shellConsole";
import { readStack } from "../lib/stack";
import type { Session } from "../lib/webdriver";
import { call, createStore, findPlainItem, sql, stackEnv } from "../../../tools/bench-sync/harness.mjs";
import { DesktopHarness } from "./shellDesktop";

/** As PostgreSQL reads it: "no onions", ESC p 0 25 120 (drawer), GS ! 0x77 (big text), "HACKED", GS V 1 (cut). */
const HOSTILE = String.raw`E'no onions\x1bp0\x19x\x1d!\x77HACKED\x1dV1'`;
const ON_PAPER = "no onionsp0x!wHACKEDV1";

const harness = new DesktopHarness();
const kitchen = new FakePrinter();
let staff: Session;
let orderId: string;

beforeAll(async () => {
  const env = stackEnv();
  const store = await createStore(env, "e2e-hostile-print");
  const [token] = (await sql(`SELECT qr_code_token FROM tables WHERE merchant_id = '${store.merchantId}' AND is_active ORDER BY table_number LIMIT 1;`)).split("\n");
  const menu = await call(env, "/db/v1/rpc/diner_get_table", { p_token: token!.trim() });
  await kitchen.start();
  await sql(`INSERT INTO printers (merchant_id, name, location, connection_type, ip_address, port, is_auto_print)
             VALUES ('${store.merchantId}', 'Kitchen', 'KITCHEN', 'NETWORK', '127.0.0.1', '${kitchen.port}', true);`);
  await harness.start();
  ({ session: staff } = await shell.openConsoleInShell(harness, readStack()));
  await shell.signIn(staff, store.email, store.password);
  await shell.find(staff, { testId: "merchant-layout" }, 30_000);
  await shell.goTo(staff, "/orders");
  await shell.find(staff, { testId: "orders-page" });
  await shell.waitForLive(staff);

  const round = await call(env, "/db/v1/rpc/diner_submit_round", {
    p_token: token!.trim(),
    p_items: [{ item_id: findPlainItem(menu), quantity: 1, special_instructions: "no onions" }],
  });
  expect(round.success, JSON.stringify(round)).toBe(true);
  orderId = round.order_id ?? round.id;
  // Written past the procedures and triggers, the way older rows may still hold such text.
  await sql(`SET session_replication_role = replica;
    UPDATE order_items SET special_instructions = ${HOSTILE}, item_name = ${HOSTILE},
      selected_modifiers = jsonb_build_array(jsonb_build_object('name', ${HOSTILE})) WHERE order_id = '${orderId}';
    UPDATE orders SET table_number = ${HOSTILE} WHERE id = '${orderId}';`);
}, 180_000);

afterAll(async () => {
  if (existsSync(harness.log)) copyFileSync(harness.log, join(artifacts, "shell-hostile-print-console.log"));
  await staff?.delete();
  await harness.stop();
  await kitchen.stop();
});

it("prints the hostile text as text, with only the ticket's own cut and no drawer pulse", async () => {
  const row = `[data-testid=orders-list] [data-order-id="${orderId}"]`;
  await shell.click(staff, row, 20_000);
  await shell.click(staff, { css: "[data-testid=order-detail-embedded] button", text: "Confirm", exact: true });
  const job = (await kitchen.waitForJob(1)).toString("latin1");
  expect(job.split("\x1dV").length - 1, "cuts").toBe(1);
  expect(job.endsWith("\x1dV\x00")).toBe(true);
  expect(job).not.toContain("\x1bp");
  expect(job.split("\x1d!").length - 1, "size changes: the heading's double and normal").toBe(2);
  const paper = kitchen.render(1, join(artifacts, "shell-hostile-print-ticket.png"));
  expect(paper).not.toContain("CASH DRAWER");
  expect(paper.split("\n").filter((line) => line.startsWith("8<"))).toHaveLength(1);
  expect(paper).toContain(`TABLE # ${ON_PAPER}`);
  expect(paper).toContain(`1 x ${ON_PAPER}`);
  expect(paper).toContain(`+ ${ON_PAPER}`);
  expect(paper).toContain(`NOTE: ${ON_PAPER}`);
  await shell.screenshot(staff, "shell-hostile-print-console");
});
