import { useState } from "react";
import { CheckCircle2, Circle, LayoutTemplate } from "lucide-react";
import { cx } from "../../core/ui/cx";
import type { StoreTemplate } from "./templates";

function Thumbnail({ url }: { url?: string | null }) {
  const [failed, setFailed] = useState(false);
  if (!url) {
    return (
      <span className="grid size-14 shrink-0 place-items-center rounded-xl bg-gradient-to-br from-blue-100 to-indigo-100 text-blue-600 dark:from-blue-500/20 dark:to-indigo-500/20 dark:text-blue-300">
        <LayoutTemplate className="size-6" />
      </span>
    );
  }
  return (
    <span className="size-14 shrink-0 overflow-hidden rounded-xl bg-slate-200 dark:bg-slate-700">
      {!failed && <img src={url} alt="" className="size-full object-cover" onError={() => setFailed(true)} />}
    </span>
  );
}

export function TemplateCard({ template, selected, onSelect, showThumbnail = true }: { template: StoreTemplate; selected: boolean; onSelect: () => void; showThumbnail?: boolean }) {
  return (
    <button
      type="button"
      role="radio"
      aria-checked={selected}
      data-template-id={template.id}
      onClick={onSelect}
      className={cx(
        "flex w-full items-start gap-3.5 rounded-2xl border p-3.5 text-left transition-all",
        selected
          ? "border-blue-500 bg-blue-50/70 ring-4 ring-blue-500/10 dark:border-blue-400 dark:bg-blue-500/10"
          : "border-slate-200 bg-white hover:border-slate-300 hover:shadow-sm dark:border-slate-700 dark:bg-slate-900 dark:hover:border-slate-600",
      )}
    >
      {showThumbnail ? <Thumbnail url={template.thumbnail_url} /> : <LayoutTemplate className="mt-0.5 size-5 shrink-0 text-blue-500" />}
      <span className="min-w-0 flex-1">
        <span className="block font-semibold text-slate-900 dark:text-slate-100">{template.name}</span>
        <span className="mt-0.5 line-clamp-2 block text-xs leading-relaxed text-slate-500 dark:text-slate-400">{template.description}</span>
      </span>
      {selected ? <CheckCircle2 className="size-5 shrink-0 fill-blue-600 text-white dark:text-slate-900" /> : <Circle className="size-5 shrink-0 text-slate-300 dark:text-slate-600" />}
    </button>
  );
}
