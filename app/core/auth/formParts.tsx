import { useEffect, useMemo, useState, type ReactNode } from "react";
import { AlertCircle, Eye, EyeOff } from "lucide-react";
import { loadRegionCatalogue, mergeRegionCatalogue, normalizeRegion, readStoredRegion, storeRegion, type RegionOption } from "../config/regions";
import { useI18n } from "../i18n/i18n";
import { Input, type InputProps } from "../ui/Input";
import { SelectBox } from "../ui/SelectBox";

export function AuthCard({ icon, title, subtitle, children }: { icon?: ReactNode; title: string; subtitle?: string; children: ReactNode }) {
  return (
    <div className="rounded-3xl border border-slate-200 bg-white p-7 shadow-xl shadow-slate-200/50 dark:border-slate-800 dark:bg-slate-900 dark:shadow-black/20">
      {icon && <div className="mb-5 grid size-12 place-items-center rounded-2xl bg-blue-50 text-blue-600 dark:bg-blue-500/15 dark:text-blue-400">{icon}</div>}
      <h1 className="text-2xl font-bold tracking-tight">{title}</h1>
      {subtitle && <p className="mt-1.5 text-sm text-slate-500 dark:text-slate-400">{subtitle}</p>}
      <div className="mt-6">{children}</div>
    </div>
  );
}

export function Field({ label, htmlFor, children }: { label: string; htmlFor: string; children: ReactNode }) {
  return (
    <div className="space-y-1.5">
      <label htmlFor={htmlFor} className="block text-sm font-medium text-slate-700 dark:text-slate-300">
        {label}
      </label>
      {children}
    </div>
  );
}

export function PasswordInput(props: Omit<InputProps, "type">) {
  const { t } = useI18n();
  const [visible, setVisible] = useState(false);
  return (
    <div className="relative">
      <Input {...props} type={visible ? "text" : "password"} className="pr-11" />
      <button
        type="button"
        aria-label={visible ? t("login.hide_password") : t("login.show_password")}
        onClick={() => setVisible((v) => !v)}
        className="absolute top-1/2 right-1.5 grid size-8 -translate-y-1/2 place-items-center rounded-lg text-slate-400 hover:text-slate-700 dark:hover:text-slate-200"
      >
        {visible ? <EyeOff className="size-4" /> : <Eye className="size-4" />}
      </button>
    </div>
  );
}

export function ErrorBox({ message }: { message: string }) {
  if (!message) return null;
  return (
    <div role="alert" data-testid="form-error" className="flex items-start gap-2.5 rounded-xl border border-red-200 bg-red-50 px-3.5 py-3 text-sm text-red-700 dark:border-red-500/30 dark:bg-red-500/10 dark:text-red-300">
      <AlertCircle className="mt-0.5 size-4 shrink-0" />
      <span>{message}</span>
    </div>
  );
}

/**
 * Built-in regions at once in the reader's language, with the deployment's texts over them once they
 * arrive; failures stay silent.
 */
export function useRegionOptions(): readonly RegionOption[] {
  const { t } = useI18n();
  const [remote, setRemote] = useState<unknown>(null);
  useEffect(() => {
    const controller = new AbortController();
    loadRegionCatalogue(controller.signal).then(setRemote, () => {});
    return () => controller.abort();
  }, []);
  return useMemo(() => mergeRegionCatalogue(remote, t), [remote, t]);
}

export function RegionSelect({ value, onChange }: { value: string; onChange: (code: string) => void }) {
  const { t } = useI18n();
  const options = useRegionOptions();
  return (
    <Field label={t("register.region_label")} htmlFor="region">
      <SelectBox id="region" options={options} value={value} onChange={(code) => onChange(code || "na")} />
    </Field>
  );
}

/** The form's region, stored again on every change. */
export function useStoredRegion(): [string, (code: string) => void] {
  const [region, setRegion] = useState<string>(readStoredRegion);
  const change = (code: string) => {
    setRegion(normalizeRegion(code));
    storeRegion(code);
  };
  return [region, change];
}
