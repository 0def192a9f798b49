import type { ModifierGroup, ModifierOption } from "../../../data";
import { groupRecord, optionRecord, translationsOf, type GroupForm, type NameMap } from "./groupForm";

type Answer<T> = { data?: T | null; error?: unknown };

export interface GroupWrites {
  upsertModifierGroup(group: Partial<ModifierGroup>): PromiseLike<Answer<unknown>>;
  deleteModifierOption(id: string): PromiseLike<Answer<unknown>>;
  upsertModifierOption(option: Partial<ModifierOption>): PromiseLike<Answer<unknown>>;
  saveModifierGroupTranslations(groupId: string, map: Record<string, { name: string }>): PromiseLike<Answer<unknown>>;
  saveModifierOptionTranslations(optionId: string, map: Record<string, { name: string }>): PromiseLike<Answer<unknown>>;
}

async function saveNames(names: NameMap, write: (map: Record<string, { name: string }>) => PromiseLike<Answer<unknown>>) {
  if (Object.keys(names).length === 0) return;
  const { error } = await write(translationsOf(names));
  if (error) throw error;
}

/**
 * Writes the group and its names, then the removed options, then the named option rows with theirs;
 * answers the saved group.
 * Every step done is handed to `progress` at once (the group's id, each new option's id, each removal),
 * so a retry after a failure updates what was written instead of writing it a second time.
 */
export async function saveGroup(form: GroupForm, merchantId: string, writes: GroupWrites, progress: (form: GroupForm) => void): Promise<ModifierGroup> {
  const saved = await writes.upsertModifierGroup(groupRecord(form, merchantId));
  if (saved.error || !saved.data) throw saved.error ?? new Error("no row");
  const group = saved.data as ModifierGroup;
  let done: GroupForm = { ...form, id: group.id };
  progress(done);
  await saveNames(form.names, (map) => writes.saveModifierGroupTranslations(group.id, map));
  for (const id of form.removedOptionIds) {
    const { error } = await writes.deleteModifierOption(id);
    if (error) throw error;
    done = { ...done, removedOptionIds: done.removedOptionIds.filter((removed) => removed !== id) };
    progress(done);
  }
  for (const [index, row] of form.options.entries()) {
    const record = optionRecord(row, index, group.id);
    if (!record) continue;
    const { data, error } = await writes.upsertModifierOption(record);
    if (error) throw error;
    const id = (data as ModifierOption | null)?.id ?? row.id;
    if (!row.id && id) {
      done = { ...done, options: done.options.map((r, i) => (i === index ? { ...r, id } : r)) };
      progress(done);
    }
    if (id) await saveNames(row.names, (map) => writes.saveModifierOptionTranslations(id, map));
  }
  return group;
}

/** The editor's form with the ids `done` holds taken over; rows and removals added meanwhile stay. */
export function withProgress(current: GroupForm, started: GroupForm, done: GroupForm): GroupForm {
  const ids = new Map(done.options.map((row) => [row.key, row.id]));
  return {
    ...current,
    id: done.id,
    removedOptionIds: current.removedOptionIds.filter((id) => done.removedOptionIds.includes(id) || !started.removedOptionIds.includes(id)),
    options: current.options.map((row) => (row.id ? row : { ...row, id: ids.get(row.key) ?? null })),
  };
}
