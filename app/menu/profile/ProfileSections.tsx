import { useRef, useState, type ReactNode } from "react";
import { Check, ImageIcon, Plus, Store, Trash2, X } from "lucide-react";
import { Button, cx, Input, SelectBox, toastStore, useI18n } from "../../core";
import {
  CURRENCIES, newTax, parseTaxValue, rateReadAsFraction, RESTAURANT_TYPES, timeZoneOptions, toggleLanguage, withDefaultLanguage,
  type LanguageRow, type ProfileForm, type TaxRow,
} from "./profileForm";
import { CropDialog } from "../crop/CropDialog";
import type { ImageKind } from "./useProfile";

export interface SectionProps {
  form: ProfileForm;
  onChange: (update: (form: ProfileForm) => ProfileForm) => void;
}

export function Section({ title, action, children }: { title: string; action?: ReactNode; children: ReactNode }) {
  return (
    <section className="relative rounded-2xl border border-slate-200 bg-white p-5 dark:border-slate-800 dark:bg-slate-900">
      <div className="mb-4 flex items-center justify-between">
        <h2 className="text-base font-semibold">{title}</h2>
        {action}
      </div>
      {children}
    </section>
  );
}

function Field({ label, children }: { label: string; children: ReactNode }) {
  return (
    <label className="flex flex-col gap-1.5 text-sm font-medium text-slate-600 dark:text-slate-300">
      {label}
      {children}
    </label>
  );
}

function ImageTile({ kind, url, onPick, onRemove }: { kind: ImageKind; url: string; onPick: () => void; onRemove: () => void }) {
  const { t } = useI18n();
  const Icon = kind === "logo" ? ImageIcon : Store;
  return (
    <div className="flex flex-col items-center gap-2">
      <div className="relative">
        <button type="button" data-image-tile={kind} onClick={onPick}
          className="grid size-32 place-items-center overflow-hidden rounded-2xl border border-dashed border-slate-300 bg-slate-50 text-slate-400 hover:border-blue-400 dark:border-slate-700 dark:bg-slate-800">
          {url ? <img src={url} alt="" className="size-full object-cover" /> : <Icon className="size-10" />}
        </button>
        {url && (
          <button type="button" aria-label={t(`profile.remove_${kind}`)} title={t(`profile.remove_${kind}`)} onClick={onRemove}
            className="absolute -top-2 -right-2 grid size-7 place-items-center rounded-full bg-red-600 text-white shadow">
            <X className="size-4" />
          </button>
        )}
      </div>
      <span className="text-sm text-slate-500 dark:text-slate-400">{t(`profile.${kind}`)}</span>
    </div>
  );
}

export function BrandImages({ form, onChange, onFile }: SectionProps & { onFile: (file: Blob, kind: ImageKind) => void }) {
  const { t } = useI18n();
  const input = useRef<HTMLInputElement>(null);
  const kind = useRef<ImageKind>("logo");
  const [cropSrc, setCropSrc] = useState<string | null>(null);
  const pick = (next: ImageKind) => {
    kind.current = next;
    input.current?.click();
  };
  const chosen = (file: File | undefined) => {
    if (!file) return;
    if (!file.type.startsWith("image/")) toastStore.show(t("profile.upload_image_error"), "error");
    else setCropSrc(URL.createObjectURL(file));
  };
  const closeCrop = () => {
    if (cropSrc) URL.revokeObjectURL(cropSrc);
    setCropSrc(null);
  };
  return (
    <Section title={t("profile.brand_images")}>
      <div className="flex gap-8">
        <ImageTile kind="logo" url={form.logo_url} onPick={() => pick("logo")} onRemove={() => onChange((f) => ({ ...f, logo_url: "" }))} />
        <ImageTile kind="cover" url={form.cover_image_url} onPick={() => pick("cover")} onRemove={() => onChange((f) => ({ ...f, cover_image_url: "" }))} />
      </div>
      <input ref={input} type="file" accept="image/*" data-image-input className="absolute size-px opacity-0"
        onChange={(event) => (chosen(event.target.files?.[0]), (event.target.value = ""))} />
      <CropDialog imageSrc={cropSrc} open={cropSrc !== null} onClose={closeCrop}
        onCropComplete={(result) => (onFile(result.file, kind.current), closeCrop())} />
    </Section>
  );
}

export function Identity({ form, onChange }: SectionProps) {
  const { t } = useI18n();
  const set = (field: keyof ProfileForm) => (value: string) => onChange((f) => ({ ...f, [field]: value }));
  return (
    <Section title={t("profile.identity")}>
      <div className="grid gap-4 sm:grid-cols-2">
        <Field label={t("profile.store_name")}>
          <Input data-field="name" value={form.name} placeholder={t("profile.store_name_placeholder")} onChange={(e) => set("name")(e.target.value)} />
        </Field>
        <Field label={t("profile.identifier")}><Input value={form.slug} disabled /></Field>
        <Field label={t("profile.restaurant_type")}>
          <SelectBox id="restaurant-type" value={form.restaurant_type} onChange={set("restaurant_type")} placeholder={t("profile.select_type")}
            options={[{ value: "", label: t("profile.select_type") }, ...RESTAURANT_TYPES.map((code) => ({ value: code, label: t(`profile.cuisine_${code}`) }))]} />
        </Field>
        <Field label={t("profile.order_no_type")}>
          <SelectBox id="order-number-type" value={form.order_number_type} onChange={set("order_number_type")}
            options={[{ value: "TIMESTAMP", label: t("profile.order_type_timestamp") }, { value: "SEQUENTIAL", label: t("profile.order_type_sequential") }]} />
        </Field>
        <Field label={t("profile.timezone")}>
          <SelectBox id="timezone" searchable searchPlaceholder={t("profile.search_timezone")} value={form.timezone} onChange={set("timezone")} options={timeZoneOptions()} />
        </Field>
        <Field label={t("profile.currency")}>
          <SelectBox id="currency" value={form.currency_code} onChange={set("currency_code")}
            options={CURRENCIES.map((code) => ({ value: code, label: t(`profile.currency_${code.toLowerCase()}`) }))} />
        </Field>
      </div>
    </Section>
  );
}

function TaxLine({ tax, onTax, onRemove }: { tax: TaxRow; onTax: (tax: TaxRow) => void; onRemove: () => void }) {
  const { t } = useI18n();
  const percent = tax.type === "PERCENTAGE";
  const fraction = rateReadAsFraction(tax);
  return (
    <tr data-tax-row className="border-t border-slate-100 dark:border-slate-800">
      <td className="py-2 pr-2"><Input data-tax-name value={tax.name} placeholder="VAT, GST" onChange={(e) => onTax({ ...tax, name: e.target.value })} /></td>
      <td className="py-2 pr-2">
        <SelectBox value={tax.type} onChange={(type) => onTax({ ...tax, type: type as TaxRow["type"] })}
          options={[{ value: "PERCENTAGE", label: "%" }, { value: "FIXED", label: t("profile.fixed_amount") }]} />
      </td>
      <td className="py-2 pr-2">
        <div className="flex items-center gap-1">
          <Input data-tax-value type="number" min={0} step={percent ? 0.1 : 0.01} value={tax.value}
            onChange={(e) => onTax({ ...tax, value: parseTaxValue(e.target.value) })} />
          {percent && <span className="text-slate-500">%</span>}
        </div>
        {fraction !== null && (
          <p data-tax-charged className="mt-1 text-xs font-medium text-amber-700 dark:text-amber-300">
            {t("profile.tax_charged_as").replace("{n}", String(fraction))}
          </p>
        )}
      </td>
      <td className="py-2 pr-2">
        <Input value={tax.license_number ?? ""} placeholder={t("common.optional")} onChange={(e) => onTax({ ...tax, license_number: e.target.value })} />
      </td>
      <td className="py-2">
        <Button variant="ghost" className="w-10 px-0 text-red-600" aria-label={t("common.delete")} onClick={onRemove}><Trash2 className="size-4" /></Button>
      </td>
    </tr>
  );
}

export function Taxes({ form, onChange }: SectionProps) {
  const { t } = useI18n();
  const setTaxes = (taxes: (list: TaxRow[]) => TaxRow[]) => onChange((f) => ({ ...f, taxes: taxes(f.taxes) }));
  const add = (
    <Button variant="secondary" data-add-tax onClick={() => setTaxes((list) => [...list, newTax()])}>
      <Plus className="size-4" />{t("common.add")}
    </Button>
  );
  return (
    <Section title={t("profile.taxes")} action={add}>
      {form.taxes.length === 0 ? (
        <p className="py-6 text-center text-sm text-slate-500 dark:text-slate-400">{t("profile.no_taxes_configured")}</p>
      ) : (
        <table className="w-full text-left text-sm">
          <thead className="text-slate-500 dark:text-slate-400">
            <tr>{["profile.tax_name", "profile.tax_type", "profile.tax_value", "profile.license_number"].map((key) => <th key={key} className="pb-2 font-medium">{t(key)}</th>)}<th /></tr>
          </thead>
          <tbody>
            {form.taxes.map((tax) => (
              <TaxLine key={tax.id} tax={tax} onTax={(next) => setTaxes((list) => list.map((row) => (row.id === tax.id ? next : row)))}
                onRemove={() => setTaxes((list) => list.filter((row) => row.id !== tax.id))} />
            ))}
          </tbody>
        </table>
      )}
    </Section>
  );
}

export function Languages({ form, onChange, languages }: SectionProps & { languages: readonly LanguageRow[] }) {
  const { t, lang, setLanguage, getSupportedLanguages } = useI18n();
  const toggle = (code: string) => {
    const next = toggleLanguage(form, code);
    if (next) onChange(() => next);
    else toastStore.show(t("profile.cannot_remove_default"), "info");
  };
  return (
    <Section title={t("settings.language")}>
      <div className="grid gap-4 sm:grid-cols-2">
        <Field label={t("profile.ui_language")}>
          <SelectBox id="ui-language" value={lang} onChange={(code) => void setLanguage(code)}
            options={getSupportedLanguages().map(({ code, name }) => ({ value: code, label: name }))} />
        </Field>
        <Field label={t("profile.customer_default_language")}>
          <SelectBox id="default-language" value={form.default_language_code} onChange={(code) => onChange((f) => withDefaultLanguage(f, code))}
            options={languages.map((l) => ({ value: l.code, label: `${l.native_name} (${l.name})` }))} />
        </Field>
      </div>
      <p className="mt-5 mb-2 text-sm font-medium text-slate-600 dark:text-slate-300">{t("profile.supported_languages")}</p>
      <div className="grid grid-cols-2 gap-2 sm:grid-cols-4">
        {languages.map((l) => {
          const on = form.supported_languages.includes(l.code);
          return (
            <button key={l.code} type="button" data-language={l.code} aria-pressed={on} onClick={() => toggle(l.code)}
              className={cx("flex items-center gap-2 rounded-xl border px-3 py-2 text-sm",
                on ? "border-blue-500 bg-blue-50 text-blue-700 dark:bg-blue-950/40 dark:text-blue-300" : "border-slate-200 dark:border-slate-700")}>
              <span>{l.flag_emoji}</span>
              <span className="flex-1 text-left">{l.native_name}</span>
              {on && <Check className="size-4" />}
            </button>
          );
        })}
      </div>
    </Section>
  );
}

export function Contact({ form, onChange }: SectionProps) {
  const { t } = useI18n();
  return (
    <Section title={t("profile.contact")}>
      <div className="grid gap-4 sm:grid-cols-2">
        {(["email", "phone", "address"] as const).map((field) => (
          <Field key={field} label={t(`profile.${field}`)}>
            <Input data-field={field} value={form[field]} placeholder={t(`profile.${field}_placeholder`)}
              onChange={(e) => onChange((f) => ({ ...f, [field]: e.target.value }))} />
          </Field>
        ))}
      </div>
    </Section>
  );
}
