import { backendClient } from "../../core/backend";
import { getDb } from "../store/db";
import { isRemoved, type Category, type Item, type ModifierGroup, type ModifierOption } from "../store/records";
import { applyRemoteRow, clearLocalDomains, ITEM_SELECT, type LocalTableName } from "../sync";
import { isOnline, nowIso } from "../util/env";

const sortOrder = (row: { sort_order?: number | null }) => Number(row.sort_order ?? 0) || 0;
export const bySortOrder = <T extends { sort_order?: number | null }>(a: T, b: T) => sortOrder(a) - sortOrder(b);
export const byPopularity = (a: Item, b: Item) => Number(b.total_sold ?? 0) - Number(a.total_sold ?? 0) || bySortOrder(a, b);

async function writeThrough(table: LocalTableName, row: unknown): Promise<void> {
  try {
    await applyRemoteRow(table, row as Category);
  } catch {
    // The local copy catches up on the next pull.
  }
}

async function writeAll(table: LocalTableName, rows: unknown): Promise<void> {
  for (const row of (rows as unknown[] | null) ?? []) await writeThrough(table, row);
}

async function returningWrite<T>(local: LocalTableName, query: PromiseLike<{ data: T | null; error: unknown }>) {
  const result = await query;
  if (!result.error) await writeThrough(local, result.data);
  return result;
}

export async function invalidateMenuCache(): Promise<void> {
  await clearLocalDomains(["categories", "items"]);
}

// ── categories ──

export async function getCategories(merchantId: string | null | undefined): Promise<Category[]> {
  if (!merchantId) return [];
  let rows = (await getDb().categories.where("merchant_id").equals(merchantId).toArray()).filter((c) => !isRemoved(c));
  if (rows.length === 0 && isOnline()) {
    const { data, error } = await backendClient.from("categories").select("*").eq("merchant_id", merchantId).order("sort_order");
    if (!error && Array.isArray(data)) {
      await writeAll("categories", data);
      rows = (data as Category[]).filter((c) => !isRemoved(c));
    }
  }
  return rows.sort(bySortOrder);
}

/** Writes the local store first, then the backend; a refused write puts the server's rows back locally. */
export async function updateCategoriesOrder(order: { id: string; sort_order: number }[]) {
  if (!order || order.length === 0) return { success: true };
  const db = getDb();
  await Promise.all(order.map((c) => db.categories.update(c.id, { sort_order: c.sort_order }).catch(() => undefined)));
  const answers = await Promise.all(order.map((c) =>
    backendClient.from("categories").update({ sort_order: c.sort_order }).eq("id", c.id).select().maybeSingle()));
  const failed = answers.find((a) => a.error || !a.data);
  if (!failed) return { success: true };
  const { data } = await backendClient.from("categories").select("*").in("id", order.map((c) => c.id));
  await writeAll("categories", data);
  return { success: false, error: failed.error?.message ?? "Category not found" };
}

export const createCategory = (fields: Partial<Category>) =>
  returningWrite("categories", backendClient.from("categories").insert(fields).select().single());

export const updateCategory = (id: string, fields: Partial<Category>) =>
  returningWrite("categories", backendClient.from("categories").update(fields).eq("id", id).select().single());

// ── items ──

export async function getItems(
  merchantId: string | null | undefined, categoryId: string | null = null, paging?: { limit?: number; offset?: number },
) {
  let rows: Item[] = [];
  if (merchantId) {
    const inScope = (i: Item) => !isRemoved(i) && (!categoryId || i.category_id === categoryId);
    rows = (await getDb().items.where("merchant_id").equals(merchantId).toArray()).filter(inScope);
    if (rows.length === 0 && isOnline()) {
      const { data, error } = await backendClient
        .from("items").select(ITEM_SELECT).eq("merchant_id", merchantId)
        .order("total_sold", { ascending: false }).order("sort_order");
      if (!error && Array.isArray(data)) {
        await writeAll("items", data);
        rows = (data as Item[]).filter(inScope);
      }
    }
    rows.sort(byPopularity);
  }
  if (!paging) return rows;
  const { limit = 30, offset = 0 } = paging;
  return { data: rows.slice(offset, offset + limit), total: rows.length };
}

const ITEM_DETAIL =
  "*, categories(default_name), item_modifier_groups(modifier_group_id, sort_order, " +
  "modifier_groups(id, name, description, selection_type, is_required, min_selections, max_selections, is_active, deleted_at, " +
  "modifier_options(id, name, description, price_adjustment, is_default, sort_order, is_active, deleted_at)))";

export async function getItem(id: string): Promise<Item | null> {
  const { data, error } = await backendClient.from("items").select(ITEM_DETAIL).eq("id", id).single();
  return error ? null : (data as Item);
}

// Read back with the links, so the stored copy keeps them.
export const createItem = (fields: Partial<Item>) =>
  returningWrite("items", backendClient.from("items").insert(fields).select(ITEM_SELECT).single());

export const updateItem = (id: string, fields: Partial<Item>) =>
  returningWrite("items", backendClient.from("items").update(fields).eq("id", id).select(ITEM_SELECT).single());

/** The item as the backend has it now, stored locally; a changed link changes what may be ordered. */
async function refreshLocalItem(itemId: string): Promise<void> {
  try {
    const { data, error } = await backendClient.from("items").select(ITEM_SELECT).eq("id", itemId).maybeSingle();
    if (!error && data) await writeThrough("items", data);
  } catch {
    // The next pull brings it.
  }
}

// ── modifier groups and options ──

export async function getModifierGroups(merchantId: string | null | undefined): Promise<ModifierGroup[]> {
  if (!merchantId) return [];
  const db = getDb();
  let groups = (await db.modifierGroups.where("merchant_id").equals(merchantId).toArray()).filter((g) => !isRemoved(g));
  if (groups.length === 0 && isOnline()) {
    const { data, error } = await backendClient
      .from("modifier_groups").select("*, modifier_options(*)").eq("merchant_id", merchantId).order("sort_order");
    if (!error && Array.isArray(data)) {
      for (const group of data as ModifierGroup[]) {
        const { modifier_options: options, ...row } = group;
        await writeThrough("modifierGroups", row);
        await writeAll("modifierOptions", options);
      }
      groups = (data as ModifierGroup[]).filter((g) => !isRemoved(g)).map(({ modifier_options: _o, ...g }) => g as ModifierGroup);
    }
  }
  return attachOptions(groups.sort(bySortOrder));
}

/** Each group with its active local options in `sort_order`. */
export async function attachOptions(groups: ModifierGroup[]): Promise<ModifierGroup[]> {
  const ids = groups.map((g) => g.id);
  const options = ids.length ? await getDb().modifierOptions.where("group_id").anyOf(ids).toArray() : [];
  const byGroup = new Map<string, ModifierOption[]>();
  for (const option of options.filter((o) => !isRemoved(o))) {
    byGroup.set(option.group_id, [...(byGroup.get(option.group_id) ?? []), option]);
  }
  return groups.map((g) => ({ ...g, modifier_options: (byGroup.get(g.id) ?? []).sort(bySortOrder) }));
}

function upsertRow(table: "modifier_groups" | "modifier_options", local: LocalTableName, row: Record<string, unknown>) {
  const { modifier_options: _options, id, ...rest } = row;
  const values = { ...rest, updated_at: nowIso() };
  const query = id
    ? backendClient.from(table).update(values).eq("id", id).select().single()
    : backendClient.from(table).insert(values).select().single();
  return returningWrite(local, query);
}

export const upsertModifierGroup = (group: Partial<ModifierGroup>) => upsertRow("modifier_groups", "modifierGroups", group);
export const upsertModifierOption = (option: Partial<ModifierOption>) => upsertRow("modifier_options", "modifierOptions", option);

async function softDelete(table: "modifier_groups" | "modifier_options", local: LocalTableName, id: string) {
  const result = await backendClient.from(table).update({ is_active: false, updated_at: nowIso() }).eq("id", id).select().maybeSingle();
  if (result.error) return result;
  if (result.data) await writeThrough(local, result.data);
  else await getDb().table(local).delete(id).catch(() => undefined);
  return result;
}

export const deleteModifierGroup = (id: string) => softDelete("modifier_groups", "modifierGroups", id);
export const deleteModifierOption = (id: string) => softDelete("modifier_options", "modifierOptions", id);

async function linkWrite<T extends { error: unknown }>(itemId: string, query: PromiseLike<T>): Promise<T> {
  const result = await query;
  if (!result.error) await refreshLocalItem(itemId);
  return result;
}

export const linkItemModifierGroup = (itemId: string, groupId: string, sortOrder = 0) =>
  linkWrite(itemId, backendClient
    .from("item_modifier_groups")
    .upsert({ item_id: itemId, modifier_group_id: groupId, sort_order: sortOrder }, { onConflict: "item_id,modifier_group_id" }));

export const unlinkItemModifierGroup = (itemId: string, groupId: string) =>
  linkWrite(itemId, backendClient.from("item_modifier_groups").delete().eq("item_id", itemId).eq("modifier_group_id", groupId));
