import { useState } from "react";
import { ChevronRight, GripVertical, LayoutGrid } from "lucide-react";
import { DndContext, closestCenter, KeyboardSensor, PointerSensor, useSensor, useSensors, type DragEndEvent } from "@dnd-kit/core";
import { SortableContext, sortableKeyboardCoordinates, useSortable, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { LoadingBlock, toastStore, useHeader, useI18n } from "../../core";
import { api, useCategories, useFirstLoadGate, useMerchant, type Category } from "../../data";
import { CategoryDialog, type CategoryForm } from "./CategoryDialog";
import { useHeaderAdd } from "./HeaderAdd";
import { iconInk, iconOf } from "./model/categoryStyle";
import { reorderUpdates } from "./model/reorder";

export interface CategoryManagePageProps {
  embedded?: boolean;
  isActive?: boolean;
}

function CategoryCard({ category, onOpen }: { category: Category; onOpen: () => void }) {
  const { t } = useI18n();
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({ id: category.id, transition: { duration: 150, easing: "ease" } });
  const icon = iconOf(category.icon_name);
  const background = category.icon_background_color === "transparent" ? undefined : category.icon_background_color || "#f3f4f6";
  return (
    <div ref={setNodeRef} style={{ transform: CSS.Transform.toString(transform), transition }} data-category-card={category.default_name}
      className={`flex items-center gap-3 rounded-2xl border border-slate-200 bg-white p-3 dark:border-slate-800 dark:bg-slate-900 ${isDragging ? "opacity-40" : ""}`}>
      <button type="button" {...attributes} {...listeners} data-drag-handle aria-label={t("category.reorder_aria").replace("{name}", category.default_name ?? "")}
        className="cursor-grab rounded-lg p-1 text-slate-400 hover:bg-slate-100 focus-visible:outline-2 focus-visible:outline-blue-500 dark:hover:bg-slate-800">
        <GripVertical className="size-5" />
      </button>
      <div role="button" tabIndex={0} data-open-category onClick={onOpen} onKeyDown={(e) => e.key === "Enter" && onOpen()} className="flex min-w-0 flex-1 cursor-pointer items-center gap-3">
        {icon && (
          <span className="grid size-10 shrink-0 place-items-center rounded-xl" style={{ background }}>
            <icon.icon className="size-5 text-slate-700 dark:text-slate-200" style={{ color: iconInk(background) }} />
          </span>
        )}
        <span className="min-w-0 flex-1">
          <span className="block truncate font-semibold">{category.default_name}</span>
          <span className="block truncate text-sm text-slate-500 dark:text-slate-400">{category.default_description || t("category.no_description")}</span>
        </span>
        <ChevronRight className="size-5 text-slate-400" />
      </div>
    </div>
  );
}

/** The menu's sections: names and descriptions in the store's languages, icon and colour, order by dragging. */
export default function CategoryManagePage({ embedded = false, isActive = true }: CategoryManagePageProps) {
  const { t } = useI18n();
  const { merchant } = useMerchant();
  const { categories, isLoading, refetch } = useCategories(merchant?.id);
  const loaded = useFirstLoadGate({ enabled: Boolean(merchant?.id), isLoading, resetKey: merchant?.id });
  const [form, setForm] = useState<CategoryForm | null>(null);
  const sensors = useSensors(useSensor(PointerSensor), useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }));

  useHeader({ title: t("category.title_page"), showBack: true, backUrl: "/settings" }, !embedded && isActive);
  useHeaderAdd(isActive, () => setForm({ category: null, nextSortOrder: Math.max(0, ...categories.map((c) => Number(c.sort_order ?? 0))) + 1 }));

  const onDragEnd = async ({ active, over }: DragEndEvent) => {
    if (!over) return;
    const ids = categories.map((c) => c.id);
    const updates = reorderUpdates(categories, ids.indexOf(String(active.id)), ids.indexOf(String(over.id)));
    if (updates.length === 0) return;
    const result = await api.updateCategoriesOrder(updates);
    if (!result.success) {
      console.error("Reordering categories failed:", result.error);
      toastStore.show(t("category.reorder_failed"), "error");
    }
    await refetch().catch(() => undefined);
  };

  return (
    <div className="mx-auto w-full max-w-3xl space-y-3 p-6" data-page="category-manage">
      {!merchant || !loaded ? (
        <LoadingBlock message={t("category.loading_categories")} />
      ) : categories.length === 0 ? (
        <div className="flex flex-col items-center gap-3 rounded-2xl border border-dashed border-slate-300 px-6 py-14 text-center dark:border-slate-700">
          <LayoutGrid className="size-10 text-slate-400" />
          <h3 className="text-lg font-semibold">{t("category.no_categories")}</h3>
          <p className="text-sm text-slate-500 dark:text-slate-400">{t("category.organize_hint")}</p>
        </div>
      ) : (
        <DndContext sensors={sensors} collisionDetection={closestCenter} onDragEnd={(event) => void onDragEnd(event)}>
          <SortableContext items={categories.map((c) => c.id)} strategy={verticalListSortingStrategy}>
            {categories.map((category) => (
              <CategoryCard key={category.id} category={category} onOpen={() => setForm({ category, nextSortOrder: 0 })} />
            ))}
          </SortableContext>
        </DndContext>
      )}
      <CategoryDialog form={form} merchant={merchant} onClose={() => setForm(null)} onSaved={() => refetch().catch(() => undefined)} />
    </div>
  );
}
