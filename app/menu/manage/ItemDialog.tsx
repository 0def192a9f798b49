import { useEffect, useRef, useState } from "react";
import { ImageIcon, Pencil, Trash2, X } from "lucide-react";
import { Button, Checkbox, DeleteConfirmDialog, type DeleteStep, Dialog, DialogBody, DialogContent, DialogFooter, DialogHeader, DialogTitle, Input, SelectBox, Spinner, toastStore, useI18n } from "../../core";
import { api, invalidate, stationName, storeCourses, storeStations, type Category, type Item, type Merchant, type ModifierGroup } from "../../data";
import { CropDialog } from "../crop/CropDialog";
import type { CropResult } from "../crop/cropImage";
import { GroupDialog } from "./GroupDialog";
import { StationPicker } from "./StationPicker";
import { groupFormOf, newGroupForm, type GroupForm } from "./model/groupForm";
import { linkChanges } from "./model/links";
import { pictureFields } from "./model/picture";
import { parsePrice } from "./model/price";
import { mapOfRows, supportedLanguages, type TranslationMap } from "./model/translations";
import { textareaClass, TranslationPanels } from "./TranslationPanels";
import { useAutoTranslate } from "./useAutoTranslate";

/** What opens the editor: a listed item, or none with the category a new one starts in. */
export interface ItemOpening {
  item: Item | null;
  categoryId: string | null;
}

const FLAGS = [
  { field: "is_available", label: (t: (k: string) => string) => t("item.in_stock") },
  { field: "is_recommended", label: (t: (k: string) => string) => t("item.recommended_label") },
  { field: "is_best_seller", label: (t: (k: string) => string) => t("item.hot_best_seller") },
  { field: "is_spicy", label: (t: (k: string) => string) => t("item.spicy_label") },
] as const;
type Flag = (typeof FLAGS)[number]["field"];

interface Editor extends Record<Flag, boolean> {
  id: string | null;
  default_name: string;
  default_description: string;
  base_price: string;
  category_id: string | null;
  station_id: string | null;
  course_id: string | null;
  image_large_url: string;
  modifier_groups: string[];
}

function editorOf(item: Item | null, categoryId: string | null): Editor {
  if (!item) {
    return { id: null, default_name: "", default_description: "", base_price: "", category_id: categoryId, station_id: null, course_id: null, image_large_url: "",
      is_available: true, is_recommended: false, is_best_seller: false, is_spicy: false, modifier_groups: [] };
  }
  const links = (item.item_modifier_groups ?? []) as { modifier_group_id?: string }[];
  return {
    id: item.id, default_name: item.default_name ?? "", default_description: item.default_description ?? "",
    base_price: item.base_price == null ? "" : String(item.base_price), category_id: item.category_id ?? null,
    station_id: item.station_id || null,
    course_id: item.course_id || null,
    image_large_url: item.image_large_url ?? "", is_available: item.is_available !== false, is_recommended: Boolean(item.is_recommended),
    is_best_seller: Boolean(item.is_best_seller), is_spicy: Boolean(item.is_spicy),
    modifier_groups: links.map((l) => l.modifier_group_id).filter((id): id is string => typeof id === "string" && id !== ""),
  };
}

const messageOf = (error: unknown) => {
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === "string" && message ? message : null;
};

export function ItemDialog(props: {
  opening: ItemOpening | null;
  merchant: Merchant | null;
  categories: readonly Category[];
  groups: readonly ModifierGroup[];
  reloadGroups: () => Promise<void>;
  onClose: () => void;
}) {
  const { opening, onClose } = props;
  return (
    <Dialog open={!!opening} onOpenChange={(open) => !open && onClose()}>
      <DialogContent onClose={onClose} className="max-w-2xl">
        {opening && <ItemContent key={opening.item?.id ?? "new"} {...props} opening={opening} />}
      </DialogContent>
    </Dialog>
  );
}

function ItemContent({ opening, merchant, categories, groups, reloadGroups, onClose }: {
  opening: ItemOpening;
  merchant: Merchant | null;
  categories: readonly Category[];
  groups: readonly ModifierGroup[];
  reloadGroups: () => Promise<void>;
  onClose: () => void;
}) {
  const { t } = useI18n();
  const [editor, setEditor] = useState(() => editorOf(opening.item, opening.categoryId));
  const [map, setMap] = useState<TranslationMap>({});
  const [pending, setPending] = useState<(CropResult & { preview: string }) | null>(null);
  const [cropSrc, setCropSrc] = useState<string | null>(null);
  const [groupForm, setGroupForm] = useState<GroupForm | null>(null);
  const [saving, setSaving] = useState(false);
  const [priceProblem, setPriceProblem] = useState(false);
  const [deleting, setDeleting] = useState<DeleteStep>(null);
  const chooser = useRef<HTMLInputElement>(null);
  const translate = useAutoTranslate();
  const set = <K extends keyof Editor>(key: K, value: Editor[K]) => setEditor((e) => ({ ...e, [key]: value }));

  useEffect(() => {
    const item = opening.item;
    if (!item) return;
    void (async () => {
      try {
        const full = await api.getItem(item.id);
        if (full) setEditor(editorOf(full, null));
        setMap(mapOfRows(await api.getItemTranslations(item.id)));
      } catch (error) {
        console.error("Loading the item failed:", error);
      }
    })();
  }, [opening.item]);

  useEffect(() => () => { if (pending) URL.revokeObjectURL(pending.preview); }, [pending]);
  useEffect(() => () => { if (cropSrc) URL.revokeObjectURL(cropSrc); }, [cropSrc]);

  const chooseFile = (file: File | undefined) => {
    if (chooser.current) chooser.current.value = "";
    if (!file) return;
    if (!file.type.startsWith("image/")) return toastStore.show(t("item.select_image_file"), "error");
    // An object URL opens the crop at once; reading a large photo into a data URL took seconds.
    setCropSrc(URL.createObjectURL(file));
  };

  const autoTranslate = async () => {
    const outcome = await translate.run(merchant, editor.default_name, editor.default_description);
    if (!outcome) return;
    if (!outcome.ok) {
      return toastStore.show(outcome.failed === "reply" ? t("item.ai_translation_failed") : outcome.message ?? t("category.translation_error"), "error");
    }
    const { source, others } = outcome.result;
    if (source) setEditor((e) => ({ ...e, default_name: source.name, default_description: source.description || e.default_description }));
    setMap(others);
  };

  const uploadPending = async (itemId: string, merchantId: string) => {
    if (!pending) return;
    try {
      const large = await api.uploadItemImage(pending.file, itemId, merchantId);
      if (large.error || !large.url) return toastStore.show(t("item.image_upload_failed"), "error");
      const small = await api.uploadItemThumbnail(pending.small, itemId, merchantId);
      const { error } = await api.updateItem(itemId, { image_large_url: large.url, image_small_url: small.url ?? large.url });
      if (error) throw error;
      setEditor((e) => ({ ...e, image_large_url: large.url ?? "" }));
      setPending(null);
    } catch (error) {
      console.error("Uploading the item image failed:", error);
    }
  };

  const linkGroups = async (itemId: string, wasStored: boolean) => {
    const current = wasStored ? (((await api.getItem(itemId))?.item_modifier_groups ?? []) as { modifier_group_id: string }[]) : [];
    const { unlink, link } = linkChanges(current.map((l) => l.modifier_group_id), editor.modifier_groups, new Set(groups.map((g) => g.id)));
    for (const groupId of unlink) {
      const { error } = await api.unlinkItemModifierGroup(itemId, groupId);
      if (error) throw error;
    }
    for (const groupId of link) {
      const { error } = await api.linkItemModifierGroup(itemId, groupId, 0);
      if (error) throw error;
    }
  };

  const stations = storeStations(merchant);
  const categoryStation = stationName(stations, categories.find((c) => c.id === editor.category_id)?.station_id);
  const courses = storeCourses(merchant);
  const categoryCourse = stationName(courses, categories.find((c) => c.id === editor.category_id)?.course_id);

  const save = async () => {
    if (saving || !merchant) return;
    const price = parsePrice(editor.base_price);
    setPriceProblem(price === null);
    if (price === null) return;
    setSaving(true);
    try {
      const record = {
        merchant_id: merchant.id, default_name: editor.default_name, default_description: editor.default_description, base_price: price,
        category_id: editor.category_id, station_id: editor.station_id, course_id: editor.course_id, ...pictureFields(editor.image_large_url), is_available: editor.is_available,
        is_recommended: editor.is_recommended, is_best_seller: editor.is_best_seller, is_spicy: editor.is_spicy, is_active: true,
      };
      const wasStored = Boolean(editor.id);
      const saved = editor.id ? await api.updateItem(editor.id, record) : await api.createItem(record);
      if (saved.error || !saved.data) throw saved.error ?? new Error(t("profile.save_failed"));
      const itemId = (saved.data as Item).id;
      // A retry after a later step failed updates this item instead of creating another.
      setEditor((e) => ({ ...e, id: itemId }));
      await uploadPending(itemId, merchant.id);
      await linkGroups(itemId, wasStored);
      if (Object.keys(map).length > 0) {
        const { error } = await api.saveItemTranslations(itemId, map);
        if (error) throw error;
      }
      invalidate("categories");
      invalidate("items");
      onClose();
      toastStore.show(t(opening.item ? "item.updated" : "item.created"), "success");
    } catch (error) {
      toastStore.show(messageOf(error) ?? t("profile.save_failed"), "error");
    } finally {
      setSaving(false);
    }
  };

  const remove = async () => {
    if (!editor.id || deleting === "running") return;
    setDeleting("running");
    try {
      const { error } = await api.updateItem(editor.id, { is_active: false });
      if (error) throw error;
      setDeleting(null);
      invalidate("items");
      onClose();
      toastStore.show(t("item.item_deleted"), "success");
    } catch (error) {
      setDeleting("ask");
      toastStore.show(messageOf(error) ?? t("item.failed_delete"), "error");
    }
  };

  const groupSaved = async (group: ModifierGroup) => {
    await reloadGroups();
    setEditor((e) => (e.modifier_groups.includes(group.id) ? e : { ...e, modifier_groups: [...e.modifier_groups, group.id] }));
  };

  const picture = pending?.preview ?? (editor.image_large_url || null);
  const categoryOptions = [{ value: "", label: t("item.uncategorized") }, ...categories.map((c) => ({ value: c.id, label: c.default_name ?? "" }))];
  const editing = Boolean(opening.item);
  return (
    <form onSubmit={(event) => (event.preventDefault(), void save())} className="contents" noValidate>
      <DialogHeader>
        <DialogTitle>{t(editing ? "item.edit_item" : "item.new_item")}</DialogTitle>
      </DialogHeader>
      <DialogBody className="space-y-4">
        <div className="flex gap-4">
          <div className="relative">
            <div data-item-image className="relative grid size-28 place-items-center overflow-hidden rounded-2xl border border-dashed border-slate-300 bg-slate-50 dark:border-slate-700 dark:bg-slate-800">
              {picture ? <img src={picture} alt="" className="size-full object-cover" /> : <ImageIcon className="size-8 text-slate-400" />}
              {/* The chooser itself lies over the square: a click on the picture is a click on it. */}
              <input ref={chooser} type="file" accept="image/*" data-image-input aria-label={t("item.select_image_file")}
                className="absolute inset-0 cursor-pointer opacity-0" onChange={(e) => chooseFile(e.target.files?.[0])} />
            </div>
            {picture && (
              <button type="button" title={t("item.remove_image")} aria-label={t("item.remove_image")}
                onClick={() => (setPending(null), set("image_large_url", ""))}
                className="absolute -right-2 -top-2 grid size-6 place-items-center rounded-full bg-red-600 text-white"><X className="size-3.5" /></button>
            )}
          </div>
          <div className="min-w-0 flex-1 space-y-3">
            <label className="block space-y-1.5">
              <span className="flex items-center gap-2 text-sm font-medium">{t("item.title_label")} *
                <span className="rounded-full bg-blue-50 px-2 py-0.5 text-xs text-blue-700 dark:bg-blue-500/15 dark:text-blue-300">{t("item.keyword_support")}</span>
              </span>
              <Input name="item_name" value={editor.default_name} placeholder={t("item.placeholder_name")} onChange={(e) => set("default_name", e.target.value)} />
            </label>
            <div className="grid grid-cols-2 gap-3">
              <label className="block space-y-1.5">
                <span className="text-sm font-medium">{t("item.price_dollar_label")} *</span>
                <Input name="item_price" type="number" step={0.01} value={editor.base_price} placeholder={t("item.placeholder_price")}
                  onChange={(e) => (set("base_price", e.target.value), setPriceProblem(false))} />
              </label>
              <div className="space-y-1.5">
                <span className="text-sm font-medium">{t("item.category_label")}</span>
                <SelectBox options={categoryOptions} value={editor.category_id ?? ""} placeholder={t("item.placeholder_category")}
                  onChange={(v) => set("category_id", v || null)} aria-label={t("item.category_label")} />
              </div>
            </div>
            {priceProblem && <p role="alert" className="text-sm font-medium text-red-600 dark:text-red-400">{t("item.price_invalid")}</p>}
          </div>
        </div>
        <label className="block space-y-1.5">
          <span className="text-sm font-medium">{t("item.description_label")}</span>
          <textarea name="item_description" rows={2} className={textareaClass} value={editor.default_description}
            placeholder={t("item.placeholder_description")} onChange={(e) => set("default_description", e.target.value)} />
        </label>
        <StationPicker stations={stations} value={editor.station_id} label={t("stations.item_label")}
          noneLabel={categoryStation ? `${t("stations.as_category")} (${categoryStation})` : t("stations.as_category")}
          onChange={(id) => set("station_id", id)} />
        <StationPicker kind="course" stations={courses} value={editor.course_id} label={t("courses.item_label")}
          noneLabel={categoryCourse ? `${t("courses.as_category")} (${categoryCourse})` : t("courses.as_category")}
          onChange={(id) => set("course_id", id)} />
        <TranslationPanels map={map} supported={supportedLanguages(merchant)} onChange={setMap} running={translate.running}
          canRun={editor.default_name.trim() !== ""} onRun={() => void autoTranslate()}
          titlePlaceholder={t("item.placeholder_title")} descriptionPlaceholder={t("item.placeholder_description")} />
        <div className="space-y-2">
          <div className="flex items-center justify-between">
            <span className="text-sm font-medium">{t("item.modifiers_label")}</span>
            <Button variant="secondary" className="h-8 text-xs" onClick={() => setGroupForm(newGroupForm())} data-new-group>{t("item.new_group_button")}</Button>
          </div>
          {groups.length === 0 && <p className="text-sm text-slate-600 dark:text-slate-400">{t("item.no_modifier_groups")}</p>}
          {groups.map((group) => (
            <div key={group.id} className="flex items-center gap-2 text-sm" data-item-group={group.name}>
              <Checkbox checked={editor.modifier_groups.includes(group.id)} ariaLabel={group.name}
                onCheckedChange={(on) => set("modifier_groups", on ? [...editor.modifier_groups, group.id] : editor.modifier_groups.filter((id) => id !== group.id))} />
              <span className="flex-1">{group.name}</span>
              <button type="button" aria-label={t("item.edit_group_aria").replace("{name}", group.name ?? "")} onClick={() => setGroupForm(groupFormOf(group))}
                className="grid size-7 place-items-center rounded-lg text-slate-500 hover:bg-slate-100 dark:text-slate-400 dark:hover:bg-slate-800"><Pencil className="size-3.5" /></button>
            </div>
          ))}
        </div>
        <div className="grid grid-cols-2 gap-2">
          {FLAGS.map(({ field, label }) => (
            <label key={field} className="flex items-center gap-2 text-sm" data-item-flag={field}>
              <Checkbox checked={editor[field]} onCheckedChange={(v) => set(field, v)} ariaLabel={label(t)} />{label(t)}
            </label>
          ))}
        </div>
      </DialogBody>
      <DialogFooter className="justify-between">
        {editing ? (
          <Button variant="ghost" className="text-red-600 hover:bg-red-50 dark:text-red-400" onClick={() => setDeleting("ask")}>
            <Trash2 className="size-4" />{t("item.delete_item_button")}
          </Button>
        ) : <span />}
        <Button type="submit" disabled={saving} data-save-item>
          {saving ? (<><Spinner size="sm" color="white" />{t("common.saving")}</>) : t(editing ? "common.update_button" : "common.create")}
        </Button>
      </DialogFooter>
      <CropDialog imageSrc={cropSrc} open={cropSrc !== null} onClose={() => setCropSrc(null)}
        onCropComplete={(result) => (setPending({ ...result, preview: URL.createObjectURL(result.file) }), setCropSrc(null))} />
      <GroupDialog form={groupForm} merchant={merchant} place="item" onClose={() => setGroupForm(null)} onSaved={groupSaved} />
      <DeleteConfirmDialog
        step={deleting}
        onDismiss={() => setDeleting(null)}
        title={t("item.delete_confirm_title")}
        description={t("item.delete_confirm_description").replace("{name}", editor.default_name)}
        onConfirm={() => void remove()}
      />
    </form>
  );
}
