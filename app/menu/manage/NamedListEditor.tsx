import { useState } from "react";
import { ArrowDown, ArrowUp, Plus, Trash2 } from "lucide-react";
import { Button, Input, Spinner, toastStore, useI18n } from "../../core";
import { newUuid } from "../../data";
import { moveEntry, savedList, type NamedEntry } from "./model/namedList";

export interface NamedListTexts {
  title: string;
  description: string;
  add: string;
  placeholder: string;
  empty: string;
}

/** Edits one of a store's ordered lists of names and saves it whole. */
export function NamedListEditor({ testId, texts, stored, save }: {
  testId: string;
  texts: NamedListTexts;
  stored: readonly NamedEntry[];
  save: (list: NamedEntry[]) => Promise<{ error: unknown }>;
}) {
  const { t } = useI18n();
  const [list, setList] = useState<NamedEntry[]>(() => [...stored]);
  const [saving, setSaving] = useState(false);
  const rename = (index: number, name: string) => setList((l) => l.map((entry, i) => (i === index ? { ...entry, name } : entry)));

  const submit = async () => {
    const saved = savedList(list);
    if (!saved) return toastStore.show(t("lists.names_required"), "warning");
    setSaving(true);
    const { error } = await save(saved);
    setSaving(false);
    if (error) {
      const message = typeof error === "object" && error && "message" in error ? String(error.message) : String(error);
      return toastStore.show(t("lists.save_failed").replace("{message}", message), "error");
    }
    setList(saved);
    toastStore.show(t("lists.saved"), "success");
  };

  return (
    <section data-testid={testId} className="space-y-3 rounded-2xl border border-slate-200 bg-white p-5 dark:border-slate-800 dark:bg-slate-900">
      <div>
        <h2 className="text-lg font-semibold">{texts.title}</h2>
        <p className="text-sm text-slate-500 dark:text-slate-400">{texts.description}</p>
      </div>
      {list.length === 0 && <p className="text-sm text-slate-500 italic dark:text-slate-400">{texts.empty}</p>}
      <ol className="space-y-2">
        {list.map((entry, index) => (
          <li key={entry.id} className="flex items-center gap-2" data-entry={entry.name}>
            <span className="w-6 text-right text-sm text-slate-400 tabular-nums">{index + 1}.</span>
            <Input value={entry.name} maxLength={60} placeholder={texts.placeholder} aria-label={texts.placeholder}
              onChange={(e) => rename(index, e.target.value)} className="flex-1" />
            <Button variant="ghost" className="w-10 px-0" aria-label={t("lists.move_up")} disabled={index === 0}
              onClick={() => setList((l) => moveEntry(l, index, -1))}><ArrowUp className="size-4 shrink-0" /></Button>
            <Button variant="ghost" className="w-10 px-0" aria-label={t("lists.move_down")} disabled={index === list.length - 1}
              onClick={() => setList((l) => moveEntry(l, index, 1))}><ArrowDown className="size-4 shrink-0" /></Button>
            <Button variant="ghost" aria-label={t("lists.remove")} className="w-10 px-0 text-red-600 dark:text-red-400"
              onClick={() => setList((l) => l.filter((_, i) => i !== index))}><Trash2 className="size-4 shrink-0" /></Button>
          </li>
        ))}
      </ol>
      <div className="flex justify-between gap-2">
        <Button variant="secondary" data-add-entry onClick={() => setList((l) => [...l, { id: newUuid(), name: "" }])}>
          <Plus className="size-4" />{texts.add}
        </Button>
        <Button data-save-list disabled={saving} onClick={() => void submit()}>
          {saving ? <Spinner size="sm" color="white" /> : null}{t("common.save_changes")}
        </Button>
      </div>
    </section>
  );
}
