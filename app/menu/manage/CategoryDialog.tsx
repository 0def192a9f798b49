import { useEffect, useState } from "react";
import { Ban, Trash2 } from "lucide-react";
import { Button, DeleteConfirmDialog, type DeleteStep, cx, Dialog, DialogBody, DialogContent, DialogFooter, DialogHeader, DialogTitle, Input, Spinner, toastStore, useI18n } from "../../core";
import { api, storeCourses, storeStations, type Category, type Merchant } from "../../data";
import { CATEGORY_COLOURS, CATEGORY_ICONS, iconCaptionKey, iconInk, sameChoice, trimmedOrNull } from "./model/categoryStyle";
import { defaultLanguage, mapOfRows, supportedLanguages, type TranslationMap } from "./model/translations";
import { StationPicker } from "./StationPicker";
import { TranslationPanels } from "./TranslationPanels";
import { useAutoTranslate } from "./useAutoTranslate";

/** What opens the editor: a stored category, or none with the position a new one takes. */
export interface CategoryForm {
  category: Category | null;
  nextSortOrder: number;
}

interface Editor {
  id: string | null;
  default_name: string;
  default_description: string;
  sort_order: number;
  icon_name: string | null;
  icon_background_color: string | null;
  station_id: string | null;
  course_id: string | null;
}

const editorOf = ({ category, nextSortOrder }: CategoryForm): Editor => category
  ? {
      id: category.id, default_name: category.default_name ?? "", default_description: category.default_description ?? "",
      sort_order: Number(category.sort_order ?? 0), icon_name: trimmedOrNull(category.icon_name),
      icon_background_color: trimmedOrNull(category.icon_background_color), station_id: trimmedOrNull(category.station_id),
      course_id: trimmedOrNull(category.course_id),
    }
  : { id: null, default_name: "", default_description: "", sort_order: nextSortOrder, icon_name: null, icon_background_color: "transparent", station_id: null, course_id: null };

export function CategoryDialog({ form, merchant, onClose, onSaved }: {
  form: CategoryForm | null;
  merchant: Merchant | null;
  onClose: () => void;
  onSaved: () => Promise<unknown>;
}) {
  return (
    <Dialog open={!!form} onOpenChange={(open) => !open && onClose()}>
      <DialogContent onClose={onClose} className="max-w-2xl">
        {form && <EditorContent key={form.category?.id ?? "new"} form={form} merchant={merchant} onClose={onClose} onSaved={onSaved} />}
      </DialogContent>
    </Dialog>
  );
}

function EditorContent({ form, merchant, onClose, onSaved }: { form: CategoryForm; merchant: Merchant | null; onClose: () => void; onSaved: () => Promise<unknown> }) {
  const { t } = useI18n();
  const [editor, setEditor] = useState(() => editorOf(form));
  const [map, setMap] = useState<TranslationMap>({});
  const [saving, setSaving] = useState(false);
  const [deleting, setDeleting] = useState<DeleteStep>(null);
  const translate = useAutoTranslate();
  const defaultLang = defaultLanguage(merchant);
  const set = <K extends keyof Editor>(key: K, value: Editor[K]) => setEditor((e) => ({ ...e, [key]: value }));

  useEffect(() => {
    const category = form.category;
    if (!category) return;
    void (async () => {
      try {
        const loaded = mapOfRows(await api.getCategoryTranslations(category.id));
        loaded[defaultLang] ??= { name: category.default_name ?? "", description: category.default_description ?? "" };
        setMap(loaded);
      } catch (error) {
        console.error("Loading category translations failed:", error);
      }
    })();
  }, [form.category, defaultLang]);

  // The name field and the default language's panel are one text: what either shows is what is saved.
  const setName = (name: string) => {
    set("default_name", name);
    setMap((m) => (m[defaultLang] ? { ...m, [defaultLang]: { ...m[defaultLang], name } } : m));
  };
  const changeMap = (next: TranslationMap) => {
    setMap(next);
    if (next[defaultLang] && next[defaultLang].name !== editor.default_name) set("default_name", next[defaultLang].name);
  };

  const autoTranslate = async () => {
    const outcome = await translate.run(merchant, editor.default_name, map[defaultLang]?.description ?? editor.default_description);
    if (!outcome) return;
    if (!outcome.ok) {
      return toastStore.show(t(outcome.failed === "reply" ? "category.ai_translation_failed" : "category.translation_error"), "error");
    }
    const { source, others } = outcome.result;
    const next: TranslationMap = { ...others };
    if (source) {
      next[defaultLang] = source;
      setEditor((e) => ({ ...e, default_name: source.name, default_description: source.description || e.default_description }));
    }
    setMap(next);
  };

  const save = async () => {
    if (saving || !merchant) return;
    setSaving(true);
    try {
      const entry = map[defaultLang];
      const record = {
        merchant_id: merchant.id,
        default_name: editor.default_name,
        default_description: entry ? entry.description : editor.default_description,
        sort_order: Math.trunc(Number(editor.sort_order)) || 0,
        is_active: true,
        icon_name: editor.icon_name || null,
        icon_background_color: editor.icon_background_color || null,
        station_id: editor.station_id,
        course_id: editor.course_id,
      };
      const saved = editor.id ? await api.updateCategory(editor.id, record) : await api.createCategory(record);
      if (saved.error || !saved.data) throw saved.error ?? new Error("no row");
      const id = (saved.data as Category).id;
      // A retry after a later step failed updates this row instead of creating another.
      setEditor((e) => ({ ...e, id }));
      if (Object.keys(map).length > 0) {
        const { error } = await api.saveCategoryTranslations(id, map);
        if (error) throw error;
      }
      await onSaved();
      onClose();
    } catch (error) {
      console.error("Saving the category failed:", error);
      toastStore.show(t("profile.save_failed"), "error");
    } finally {
      setSaving(false);
    }
  };

  const remove = async () => {
    if (!editor.id || deleting === "running") return;
    setDeleting("running");
    const { error } = await api.updateCategory(editor.id, { is_active: false });
    if (error) {
      console.error("Deleting the category failed:", error);
      return setDeleting("ask");
    }
    await onSaved();
    setDeleting(null);
    onClose();
  };

  const chosenBackground = editor.icon_background_color && editor.icon_background_color !== "transparent" ? editor.icon_background_color : undefined;
  return (
    <form onSubmit={(event) => (event.preventDefault(), void save())} className="contents" noValidate>
      <DialogHeader>
        <DialogTitle>{t(form.category ? "category.edit_category" : "category.new_category")}</DialogTitle>
      </DialogHeader>
      <DialogBody className="space-y-5">
        <label className="block space-y-1.5">
          <span className="flex items-center gap-2 text-sm font-medium">{t("category.category_name")} *
            <span className="rounded-full bg-blue-50 px-2 py-0.5 text-xs text-blue-700 dark:bg-blue-500/15 dark:text-blue-300">{t("category.keyword_support")}</span>
          </span>
          <Input name="category_name" value={editor.default_name} placeholder={t("category.placeholder_search")} onChange={(e) => setName(e.target.value)} />
        </label>
        <div className="space-y-1.5">
          <span className="text-sm font-medium">{t("category.icon_label")}</span>
          <div className="grid grid-cols-6 gap-2">
            {CATEGORY_ICONS.map(({ id, icon: Icon }) => {
              const chosen = sameChoice(editor.icon_name, id);
              return (
                <button key={id} type="button" title={t(iconCaptionKey(id))} data-icon={id} onClick={() => set("icon_name", id)}
                  className={cx("flex flex-col items-center gap-1 rounded-xl border-2 p-2 text-xs", chosen ? "border-blue-500" : "border-transparent hover:bg-slate-50 dark:hover:bg-slate-800")}>
                  <span className="grid size-9 place-items-center rounded-lg" style={chosen ? { background: chosenBackground, color: iconInk(chosenBackground) } : undefined}><Icon className="size-5" /></span>
                  {t(iconCaptionKey(id))}
                </button>
              );
            })}
          </div>
        </div>
        <div className="space-y-1.5">
          <span className="text-sm font-medium">{t("category.icon_bg_color_label")}</span>
          <div className="flex flex-wrap gap-2">
            {CATEGORY_COLOURS.map((colour) => (
              <button key={colour.id} type="button" title={colour.key ? t(colour.key) : colour.label} data-colour={colour.id}
                onClick={() => set("icon_background_color", colour.value)}
                className={cx("grid size-8 place-items-center rounded-full border border-slate-300 dark:border-slate-600",
                  sameChoice(editor.icon_background_color, colour.value) && "ring-2 ring-blue-500 ring-offset-2 dark:ring-offset-slate-900")}
                style={{ background: colour.value }}>
                {colour.value === "transparent" && <Ban className="size-4 text-slate-400" />}
              </button>
            ))}
          </div>
        </div>
        <StationPicker stations={storeStations(merchant)} value={editor.station_id} label={t("stations.label")}
          noneLabel={t("stations.default_station")} onChange={(id) => set("station_id", id)} />
        <StationPicker kind="course" stations={storeCourses(merchant)} value={editor.course_id} label={t("courses.label")}
          noneLabel={t("courses.none")} onChange={(id) => set("course_id", id)} />
        <TranslationPanels map={map} supported={supportedLanguages(merchant)} onChange={changeMap} running={translate.running}
          canRun={editor.default_name.trim() !== ""} onRun={() => void autoTranslate()}
          titlePlaceholder={t("category.placeholder_title")} descriptionPlaceholder={t("category.placeholder_description")} />
      </DialogBody>
      <DialogFooter className="justify-between">
        {editor.id && form.category ? (
          <Button variant="ghost" className="text-red-600 hover:bg-red-50 dark:text-red-400" onClick={() => setDeleting("ask")}>
            <Trash2 className="size-4" />{t("category.delete_category_button")}
          </Button>
        ) : <span />}
        <Button type="submit" disabled={saving} data-save-category>
          {saving ? (<><Spinner size="sm" color="white" />{t("common.saving")}</>) : t(form.category ? "category.update_category" : "category.create_category")}
        </Button>
      </DialogFooter>
      <DeleteConfirmDialog
        step={deleting}
        onDismiss={() => setDeleting(null)}
        title={t("category.delete_confirm_title")}
        description={`Are you sure you want to delete "${editor.default_name}"? Items in it become uncategorized.`}
        onConfirm={() => void remove()}
      />
    </form>
  );
}
