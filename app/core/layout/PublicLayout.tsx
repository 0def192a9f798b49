import { useRef } from "react";
import { Outlet } from "react-router";
import { X } from "lucide-react";
import { productSettings } from "../config/productSettings";
import { interpolate, useI18n } from "../i18n/i18n";
import { LanguageMenu } from "./LanguageMenu";
import { Logo } from "./Logo";
import { initialPublicTheme, useTheme } from "./theme";
import { closeWindow } from "./windowControls";

export function PublicLayout() {
  const { t } = useI18n();
  const container = useRef<HTMLDivElement>(null);
  useTheme(initialPublicTheme, () => [container.current]);
  return (
    <div ref={container} className="flex h-screen w-screen overflow-hidden bg-slate-50 text-slate-900 dark:bg-slate-950 dark:text-slate-100">
      <aside data-window-drag className="relative hidden w-1/2 flex-col justify-between overflow-hidden bg-slate-950 p-10 text-white md:flex">
        <div className="pointer-events-none absolute -top-32 -left-24 size-96 rounded-full bg-blue-600/30 blur-3xl" />
        <div className="pointer-events-none absolute -right-24 bottom-0 size-80 rounded-full bg-indigo-500/20 blur-3xl" />
        <div className="relative flex items-center gap-3">
          <Logo className="size-11" title={t("layout.logo_alt")} />
          <span className="text-lg font-semibold tracking-tight">{t("layout.app_name")}</span>
        </div>
        <div className="relative">
          <Logo className="mb-8 size-24 drop-shadow-2xl" />
          <p className="max-w-md text-3xl leading-tight font-bold tracking-tight lg:text-4xl">
            {t("layout.public_tagline_line1")}
            <br />
            <span className="text-blue-400">{t("layout.public_tagline_line2")}</span>
          </p>
        </div>
        <div className="relative flex items-center justify-between text-xs text-slate-400">
          <span className="rounded-full border border-white/10 px-2.5 py-1 font-mono">
            {interpolate(t("layout.version_label"), { version: productSettings.version })}
          </span>
          <span>
            © {new Date().getFullYear()} {productSettings.publisherName} {t("about.rights_reserved")}
          </span>
        </div>
      </aside>
      <main className="relative flex flex-1 flex-col overflow-y-auto">
        <div data-window-drag className="flex h-16 shrink-0 items-center justify-end gap-2 px-5">
          <LanguageMenu />
          <button
            type="button"
            aria-label={t("common.close")}
            onClick={() => void closeWindow()}
            className="grid size-10 place-items-center rounded-full border border-slate-200 bg-white text-slate-600 shadow-sm transition-colors hover:border-red-200 hover:bg-red-50 hover:text-red-600 dark:border-slate-700 dark:bg-slate-800 dark:text-slate-300 dark:hover:bg-red-950"
          >
            <X className="size-4.5" />
          </button>
        </div>
        <div className="flex flex-1 items-center justify-center px-6 pb-10">
          <div className="w-full max-w-[420px]">
            <Outlet />
          </div>
        </div>
      </main>
    </div>
  );
}
