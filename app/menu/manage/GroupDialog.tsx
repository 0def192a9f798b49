import { useState } from "react";
import { Globe, Plus, Sparkles, Trash2, X } from "lucide-react";
import { Button, Checkbox, DeleteConfirmDialog, type DeleteStep, cx, Dialog, DialogBody, DialogContent, DialogFooter, DialogHeader, DialogTitle, Input, Spinner, toastStore, useI18n } from "../../core";
import { api, invalidate, type Merchant, type ModifierGroup } from "../../data";
import { emptyOption, nameLanguages, withGeneratedNames, type GroupForm, type NameMap } from "./model/groupForm";
import { saveGroup, withProgress } from "./model/saveGroup";
import { defaultLanguage, supportedLanguages } from "./model/translations";
import { useAutoTranslate } from "./useAutoTranslate";

const messageOf = (error: unknown): string | null => {
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === "string" && message ? message : null;
};

/** Where the editor is used: the modifier page (with delete), or inside the item editor. */
export type GroupDialogPlace = "page" | "item";

export function GroupDialog({ form, merchant, place, onClose, onSaved }: {
  form: GroupForm | null;
  merchant: Merchant | null;
  place: GroupDialogPlace;
  onClose: () => void;
  onSaved?: (group: ModifierGroup) => void | Promise<void>;
}) {
  return (
    <Dialog open={!!form} onOpenChange={(open) => !open && onClose()}>
      <DialogContent onClose={onClose} className="max-w-lg">
        {form && <GroupContent key={form.id ?? "new"} initial={form} merchant={merchant} place={place} onClose={onClose} onSaved={onSaved} />}
      </DialogContent>
    </Dialog>
  );
}

/** The group's and its options' names in the store's other languages, one panel per language. */
function NamePanels({ form, languages, onGroupName, onOptionName }: {
  form: GroupForm;
  languages: readonly string[];
  onGroupName: (code: string, name: string) => void;
  onOptionName: (index: number, code: string, name: string) => void;
}) {
  const { t } = useI18n();
  return languages.map((code) => (
    <div key={code} data-translation={code} className="space-y-2 rounded-xl border border-slate-200 p-3 dark:border-slate-700">
      <p className="flex items-center gap-1.5 text-xs font-semibold text-slate-600 dark:text-slate-300">
        <Globe className="size-3.5" />{code}
      </p>
      <Input name={`group-name-${code}`} value={form.names[code] ?? ""} placeholder={form.name || t("modifier.group_name_label")}
        aria-label={`${t("modifier.group_name_label")} (${code})`} onChange={(e) => onGroupName(code, e.target.value)} />
      <div className="space-y-2 pl-4">
        {form.options.map((row, index) => row.name.trim() !== "" && (
          <Input key={row.key} name={`option-name-${index}-${code}`} value={row.names[code] ?? ""} placeholder={row.name}
            aria-label={`${row.name} (${code})`} onChange={(e) => onOptionName(index, code, e.target.value)} />
        ))}
      </div>
    </div>
  ));
}

function GroupContent({ initial, merchant, place, onClose, onSaved }: {
  initial: GroupForm;
  merchant: Merchant | null;
  place: GroupDialogPlace;
  onClose: () => void;
  onSaved?: (group: ModifierGroup) => void | Promise<void>;
}) {
  const { t } = useI18n();
  const [form, setForm] = useState(initial);
  const [saving, setSaving] = useState(false);
  const [deleting, setDeleting] = useState<DeleteStep>(null);
  const translate = useAutoTranslate();
  const merchantId = merchant?.id;
  const set = <K extends keyof GroupForm>(key: K, value: GroupForm[K]) => setForm((f) => ({ ...f, [key]: value }));
  const setRow = (index: number, changes: Partial<GroupForm["options"][number]>) =>
    setForm((f) => ({ ...f, options: f.options.map((row, i) => (i === index ? { ...row, ...changes } : row)) }));
  const removeRow = (index: number) => setForm((f) => {
    const row = f.options[index];
    return { ...f, options: f.options.filter((_, i) => i !== index), removedOptionIds: row?.id ? [...f.removedOptionIds, row.id] : f.removedOptionIds };
  });

  const withName = (names: NameMap, code: string, name: string): NameMap => ({ ...names, [code]: name });
  const setOptionName = (index: number, code: string, name: string) =>
    setForm((f) => ({ ...f, options: f.options.map((row, i) => (i === index ? { ...row, names: withName(row.names, code, name) } : row)) }));

  const autoTranslate = async () => {
    const outcome = await translate.runNames(merchant, [form.name, ...form.options.map((row) => row.name)]);
    if (!outcome) return;
    if (!outcome.ok) {
      return toastStore.show(outcome.failed === "reply" ? t("item.ai_translation_failed") : outcome.message ?? t("category.translation_error"), "error");
    }
    setForm((f) => withGeneratedNames(f, outcome.results));
  };

  const save = async () => {
    if (saving || !merchantId) return;
    setSaving(true);
    try {
      const group = await saveGroup(form, merchantId, api, (done) => setForm((f) => withProgress(f, form, done)));
      if (place === "page") invalidate("modifier-groups");
      await onSaved?.(group);
      onClose();
    } catch (error) {
      toastStore.show((place === "item" && messageOf(error)) || t("modifier.failed_save_group"), "error");
    } finally {
      setSaving(false);
    }
  };

  const remove = async () => {
    if (!form.id || deleting === "running") return;
    setDeleting("running");
    const { error } = await api.deleteModifierGroup(form.id);
    if (error) {
      setDeleting("ask");
      return toastStore.show(t("modifier.failed_delete_group"), "error");
    }
    setDeleting(null);
    invalidate("modifier-groups");
    onClose();
    toastStore.show(t("modifier.group_deleted"), "success");
  };

  const inItem = place === "item";
  return (
    // The editor may sit inside the item's form: React carries a submit across the portal, so it stops here.
    <form onSubmit={(event) => (event.preventDefault(), event.stopPropagation(), void save())} className="contents" noValidate>
      <DialogHeader>
        <DialogTitle>{t(initial.id ? "modifier.edit_group" : "modifier.new_group")}</DialogTitle>
      </DialogHeader>
      <DialogBody className="space-y-4">
        <label className="block space-y-1.5">
          <span className="text-sm font-medium">{t("modifier.group_name_label")}</span>
          <Input name="group_name" value={form.name} placeholder={t(inItem ? "item.placeholder_modifier" : "modifier.placeholder_name")} onChange={(e) => set("name", e.target.value)} />
        </label>
        <div className="space-y-1.5">
          <span className="text-sm font-medium">{t("modifier.selection_type_label")}</span>
          <div className="grid grid-cols-2 gap-2">
            {(["single", "multiple"] as const).map((type) => (
              <button key={type} type="button" data-selection-type={type} onClick={() => set("selection_type", type)}
                className={cx("rounded-xl border-2 px-3 py-2 text-sm font-medium", form.selection_type === type ? "border-blue-500 text-blue-700 dark:text-blue-300" : "border-slate-200 dark:border-slate-700")}>
                {t(type === "single" ? "modifier.single_select" : "modifier.multi_select")}
              </button>
            ))}
          </div>
        </div>
        <label className="flex items-center gap-2 text-sm font-medium" data-group-required>
          <Checkbox checked={form.is_required} onCheckedChange={(v) => set("is_required", v)} ariaLabel={t("modifier.required")} />
          {t("modifier.required")}
        </label>
        <div className="space-y-2">
          {!inItem && (
            <div className="grid grid-cols-[1fr_7rem_2rem] gap-2 text-xs font-semibold text-slate-600 dark:text-slate-400">
              <span>{t("modifier.options_label")}</span><span>{t("modifier.price_label")}</span>
            </div>
          )}
          {form.options.map((row, index) => (
            <div key={row.key} className="grid grid-cols-[1fr_7rem_2rem] items-center gap-2" data-option-row={index}>
              <Input name={`option-name-${index}`} value={row.name} placeholder={t(inItem ? "item.placeholder_option_name" : "modifier.placeholder_option_name")}
                onChange={(e) => setRow(index, { name: e.target.value })} />
              <Input name={`option-price-${index}`} type="number" step={0.01} value={row.price}
                placeholder={t(inItem ? "item.placeholder_option_price" : "modifier.placeholder_option_price")}
                onChange={(e) => setRow(index, { price: e.target.value })} />
              <button type="button" aria-label={t("modifier.remove_option")} onClick={() => removeRow(index)} className="grid size-8 place-items-center rounded-lg text-slate-500 hover:bg-slate-100 dark:text-slate-400 dark:hover:bg-slate-800">
                <X className="size-4" />
              </button>
            </div>
          ))}
          <Button variant="secondary" onClick={() => set("options", [...form.options, emptyOption()])} data-add-option>
            <Plus className="size-4" />{t("modifier.add_option")}
          </Button>
        </div>
        <div className="space-y-3">
          <Button variant="secondary" onClick={() => void autoTranslate()} disabled={translate.running || form.name.trim() === ""} data-ai-translate>
            {translate.running ? (<><Spinner size="sm" />{t("item.generating")}</>) : (<><Sparkles className="size-4" />{t("item.ai_polish_translate")}</>)}
          </Button>
          <NamePanels form={form} languages={nameLanguages(form, supportedLanguages(merchant), defaultLanguage(merchant))}
            onGroupName={(code, name) => setForm((f) => ({ ...f, names: withName(f.names, code, name) }))} onOptionName={setOptionName} />
        </div>
      </DialogBody>
      <DialogFooter className="justify-between">
        {!inItem && initial.id ? (
          <Button variant="ghost" className="text-red-600 hover:bg-red-50 dark:text-red-400" onClick={() => setDeleting("ask")}>
            <Trash2 className="size-4" />{t("modifier.delete_confirm_title")}
          </Button>
        ) : <span />}
        <Button type="submit" disabled={saving} data-save-group>
          {saving ? (<><Spinner size="sm" color="white" />{t("common.saving")}</>) : t("modifier.save_group")}
        </Button>
      </DialogFooter>
      <DeleteConfirmDialog
        step={deleting}
        onDismiss={() => setDeleting(null)}
        title={t("modifier.delete_confirm_title")}
        description={t("modifier.delete_confirm_description").replace("{name}", form.name)}
        onConfirm={() => void remove()}
      />
    </form>
  );
}
