// A store's table as a diner reaches it, for the diners' page suites.
import { readStack } from "./stack";
import { call, findPlainItem, sql } from "../../../tools/bench-sync/harness.mjs";

export interface DinerTable {
  id: string;
  token: string;
  /** The link the table's QR code carries: the deployment's diner address, "t/" and the token. */
  link: string;
}

/** The store's active table at `offset` in table-number order (0: its first). */
export async function dinerTable(merchantId: string, offset = 0): Promise<DinerTable> {
  const [row] = (await sql(`SELECT id || '|' || qr_code_token FROM tables WHERE merchant_id = '${merchantId}' AND is_active
    ORDER BY table_number OFFSET ${offset} LIMIT 1;`)).split("\n");
  const [id, token] = row!.trim().split("|");
  return { id: id!, token: token!, link: `${readStack().backendUrl}/diner/t/${token}` };
}

/** The name of a dish on the table's menu that needs no option. */
export async function plainItemOf(env: Record<string, string>, token: string): Promise<string> {
  const menu = await call(env, "/db/v1/rpc/diner_get_table", { p_token: token });
  const plainId = findPlainItem(menu.menu);
  return menu.menu.items.find((i: { id: string }) => i.id === plainId).name;
}
