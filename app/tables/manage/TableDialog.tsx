import { useState } from "react";
import { Circle, Minus, RectangleHorizontal, Square, Trash2, type LucideIcon } from "lucide-react";
import { Button, DeleteConfirmDialog, type DeleteStep, cx, Dialog, DialogBody, DialogContent, DialogFooter, DialogHeader, DialogTitle, Input, SelectBox, Spinner, Switch, toastStore, useI18n } from "../../core";
import { api, invalidate } from "../../data";
import { SHAPES, type TableShape } from "../model/shapes";
import { formProblem, NEW_SECTION, rowOf, type FormProblem, type TableForm } from "../model/tableForm";

const SHAPE_CHOICES: Record<TableShape, { labelKey: string; icon: LucideIcon }> = {
  square: { labelKey: "table_manage.shape_square", icon: Square },
  round: { labelKey: "table_manage.shape_round", icon: Circle },
  rectangle: { labelKey: "table_manage.shape_rectangle", icon: RectangleHorizontal },
  bar: { labelKey: "table_manage.shape_bar", icon: Minus },
};

const PROBLEM_KEYS: Record<FormProblem, string> = {
  number_required: "table_manage.number_required",
  capacity_min: "table_manage.capacity_min",
  section_required: "table_manage.section_required",
};

const failureText = (error: unknown): string | null => {
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === "string" && message ? message : null;
};

function Field({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <label className="block space-y-1.5">
      <span className="text-sm font-medium text-slate-700 dark:text-slate-200">{label}</span>
      {children}
    </label>
  );
}

/** New and edit dialog of a table, with the delete confirmation of an existing one. */
export function TableDialog({ form: initial, sections, merchantId, onClose }: {
  form: TableForm | null;
  sections: string[];
  merchantId: string | undefined;
  onClose: () => void;
}) {
  return (
    <Dialog open={!!initial} onOpenChange={(open) => !open && onClose()}>
      <DialogContent onClose={onClose} className="max-w-lg">
        {initial && <FormContent key={initial.id ?? "new"} initial={initial} sections={sections} merchantId={merchantId} onClose={onClose} />}
      </DialogContent>
    </Dialog>
  );
}

function FormContent({ initial, sections, merchantId, onClose }: { initial: TableForm; sections: string[]; merchantId: string | undefined; onClose: () => void }) {
  const { t } = useI18n();
  const [form, setForm] = useState(initial);
  const [saving, setSaving] = useState(false);
  const [problem, setProblem] = useState<FormProblem | null>(null);
  const [deleting, setDeleting] = useState<DeleteStep>(null);
  const set = <K extends keyof TableForm>(key: K, value: TableForm[K]) => setForm((f) => ({ ...f, [key]: value }));
  const editing = Boolean(form.id);

  const save = async () => {
    if (saving || !merchantId) return;
    const found = formProblem(form);
    setProblem(found);
    if (found) return;
    setSaving(true);
    const row = rowOf(form, merchantId);
    const { error } = form.id ? await api.updateTable(form.id, row) : await api.createTable(row);
    setSaving(false);
    if (error) return toastStore.show(failureText(error) ?? t("table_manage.failed_save"), "error");
    onClose();
    invalidate("tables");
    toastStore.show(t(editing ? "table_manage.saved" : "table_manage.created"), "success");
  };

  const remove = async () => {
    if (!form.id || deleting === "running") return;
    setDeleting("running");
    const { error } = await api.updateTable(form.id, { is_active: false });
    if (error) {
      setDeleting("ask");
      return toastStore.show(t("table_manage.failed_delete"), "error");
    }
    setDeleting(null);
    invalidate("tables");
    toastStore.show(t("table_manage.table_deleted"), "success");
  };

  const sectionOptions = [
    { value: "", label: t("table_manage.default_section") },
    ...sections.map((s) => ({ value: s, label: s })),
    { value: NEW_SECTION, label: t("table_manage.add_new_section") },
  ];

  return (
    <form onSubmit={(event) => (event.preventDefault(), void save())} className="contents" noValidate>
      <DialogHeader>
        <DialogTitle>{t(editing ? "table_manage.edit_table" : "table_manage.new_table")}</DialogTitle>
      </DialogHeader>
      <DialogBody className="space-y-4">
        <div className="grid grid-cols-2 gap-3">
          <Field label={t("table_manage.table_number")}>
            <Input name="table_number" required value={form.table_number} placeholder={t("table_manage.placeholder_number")} onChange={(e) => set("table_number", e.target.value)} />
          </Field>
          <Field label={t("table_manage.capacity")}>
            <Input name="capacity" type="number" min={1} value={form.capacity} onChange={(e) => set("capacity", e.target.value)} />
          </Field>
        </div>
        <Field label={t("table_manage.local_section")}>
          <SelectBox options={sectionOptions} value={form.local} onChange={(v) => set("local", v)} aria-label={t("table_manage.local_section")} />
        </Field>
        {form.local === NEW_SECTION && (
          <Input name="new_section" value={form.newSection} placeholder={t("table_manage.placeholder_section")} onChange={(e) => set("newSection", e.target.value)} />
        )}
        <div className="space-y-1.5">
          <span className="text-sm font-medium text-slate-700 dark:text-slate-200">{t("table_manage.table_shape")}</span>
          <div className="grid grid-cols-4 gap-2">
            {SHAPES.map((shape) => {
              const { labelKey, icon: Icon } = SHAPE_CHOICES[shape];
              return (
                <button key={shape} type="button" data-shape={shape} onClick={() => set("table_shape", shape)}
                  className={cx("flex flex-col items-center gap-1 rounded-xl border-2 px-2 py-2.5 text-xs font-medium",
                    form.table_shape === shape ? "border-blue-500 text-blue-700 dark:text-blue-300" : "border-slate-200 text-slate-500 dark:border-slate-700 dark:text-slate-400")}>
                  <Icon className="size-5" />
                  {t(labelKey)}
                </button>
              );
            })}
          </div>
        </div>
        <div className="flex items-center justify-between rounded-xl bg-slate-50 p-3 dark:bg-slate-800/60">
          <div>
            <p className="text-sm font-medium">{t("common.active")}</p>
            <p className="text-xs text-slate-500 dark:text-slate-400">{t("table_manage.active_status_desc")}</p>
          </div>
          <Switch checked={form.is_active} onCheckedChange={(v) => set("is_active", v)} ariaLabel={t("common.active")} />
        </div>
        {problem && <p role="alert" className="text-sm font-medium text-red-600 dark:text-red-400">{t(PROBLEM_KEYS[problem])}</p>}
      </DialogBody>
      <DialogFooter className="justify-between">
        {editing ? (
          <Button variant="ghost" className="text-red-600 hover:bg-red-50 dark:text-red-400" onClick={() => setDeleting("ask")}>
            <Trash2 className="size-4" />
            {t("table_manage.delete_table")}
          </Button>
        ) : <span />}
        <Button type="submit" disabled={saving}>
          {saving ? (<><Spinner size="sm" color="white" />{t("table_manage.saving")}</>) : t(editing ? "table_manage.update_button" : "table_manage.create_button")}
        </Button>
      </DialogFooter>
      <DeleteConfirmDialog
        step={deleting}
        onDismiss={() => setDeleting(null)}
        title={t("table_manage.delete_confirm_title")}
        description={t("table_manage.delete_confirm_desc").replace("{number}", form.table_number)}
        onConfirm={() => void remove()}
      />
    </form>
  );
}
