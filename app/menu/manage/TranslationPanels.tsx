import { Globe, Sparkles } from "lucide-react";
import { Button, Input, Spinner, useI18n } from "../../core";
import { shownLanguages, type TranslationMap } from "./model/translations";

export const textareaClass =
  "w-full rounded-xl border border-slate-200 bg-white px-3 py-2 text-sm outline-none focus:border-blue-500 dark:border-slate-700 dark:bg-slate-800";

/** "AI Polish & Translate" and one panel per language of the map. */
export function TranslationPanels({ map, supported, onChange, running, canRun, onRun, titlePlaceholder, descriptionPlaceholder }: {
  map: TranslationMap;
  supported: readonly string[];
  onChange: (map: TranslationMap) => void;
  running: boolean;
  canRun: boolean;
  onRun: () => void;
  titlePlaceholder: string;
  descriptionPlaceholder: string;
}) {
  const { t } = useI18n();
  const set = (code: string, field: "name" | "description", value: string) =>
    onChange({ ...map, [code]: { ...(map[code] ?? { name: "", description: "" }), [field]: value } });
  return (
    <div className="space-y-3">
      <Button variant="secondary" onClick={onRun} disabled={running || !canRun} data-ai-translate>
        {running ? (<><Spinner size="sm" />{t("item.generating")}</>) : (<><Sparkles className="size-4" />{t("item.ai_polish_translate")}</>)}
      </Button>
      {shownLanguages(map, supported).map((code) => (
        <div key={code} data-translation={code} className="space-y-2 rounded-xl border border-slate-200 p-3 dark:border-slate-700">
          <p className="flex items-center gap-1.5 text-xs font-semibold text-slate-600 dark:text-slate-300">
            <Globe className="size-3.5" />{code}
          </p>
          <Input name={`name-${code}`} value={map[code]?.name ?? ""} placeholder={titlePlaceholder} onChange={(e) => set(code, "name", e.target.value)} />
          <textarea name={`description-${code}`} rows={2} className={textareaClass} value={map[code]?.description ?? ""}
            placeholder={descriptionPlaceholder} onChange={(e) => set(code, "description", e.target.value)} />
        </div>
      ))}
    </div>
  );
}
