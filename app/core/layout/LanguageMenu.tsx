import { useEffect, useRef, useState } from "react";
import { Check, Languages } from "lucide-react";
import { useI18n } from "../i18n/i18n";
import { cx } from "../ui/cx";

export function LanguageMenu({ className }: { className?: string }) {
  const { lang, setLanguage, getSupportedLanguages, t } = useI18n();
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const onPress = (event: PointerEvent) => {
      if (!box.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", onPress);
    return () => document.removeEventListener("pointerdown", onPress);
  }, [open]);
  return (
    <div ref={box} className={cx("relative", className)}>
      <button
        type="button"
        aria-label={t("common.language")}
        aria-expanded={open}
        data-testid="language-button"
        onClick={() => setOpen((value) => !value)}
        className="grid size-10 place-items-center rounded-full border border-slate-200 bg-white text-slate-600 shadow-sm transition-colors hover:text-slate-900 dark:border-slate-700 dark:bg-slate-800 dark:text-slate-300 dark:hover:text-white"
      >
        <Languages className="size-4.5" />
      </button>
      {open && (
        <ul role="menu" className="absolute right-0 z-50 mt-2 w-44 rounded-xl border border-slate-200 bg-white p-1 shadow-xl dark:border-slate-700 dark:bg-slate-800">
          {getSupportedLanguages().map(({ code, name }) => (
            <li key={code}>
              <button
                type="button"
                role="menuitemradio"
                aria-checked={code === lang}
                onClick={() => {
                  setLanguage(code);
                  setOpen(false);
                }}
                className={cx(
                  "flex w-full items-center justify-between rounded-lg px-3 py-2 text-left text-sm hover:bg-slate-100 dark:hover:bg-slate-700",
                  code === lang ? "font-semibold text-blue-600 dark:text-blue-400" : "text-slate-700 dark:text-slate-200",
                )}
              >
                {name}
                {code === lang && <Check className="size-4" />}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
