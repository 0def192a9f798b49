import { useEffect, useRef, useState } from "react";
import { Button, ConfirmDialog, FullPageLoading, Spinner, useHeader, useI18n, useMerchantHeaderActions } from "../../core";
import { fractionRatesLabel } from "./profileForm";
import { BrandImages, Contact, Identity, Languages, Taxes } from "./ProfileSections";
import { useProfile } from "./useProfile";

export interface ProfilePageProps {
  embedded?: boolean;
  isActive?: boolean;
}

function useSaveButton(active: boolean, busy: boolean, onSave: () => void) {
  const { t } = useI18n();
  const { setHeaderComponent } = useMerchantHeaderActions();
  const save = useRef(onSave);
  save.current = onSave;
  useEffect(() => {
    if (!active) return;
    setHeaderComponent(
      <Button data-profile-save disabled={busy} onClick={() => save.current()}>
        {busy && <Spinner size="sm" color="white" />}
        {busy ? t("profile.saving") : t("common.save")}
      </Button>,
    );
    return () => setHeaderComponent(null);
  }, [active, busy, setHeaderComponent, t]);
}

/** The store's profile: pictures, identity, taxes, languages and contact details, saved together. */
export default function ProfilePage({ embedded = false, isActive = true }: ProfilePageProps) {
  const { t } = useI18n();
  const { form, setForm, languages, loading, busy, upload, save } = useProfile();
  useHeader({ title: t("common.profile"), showBack: true, backUrl: "/settings" }, !embedded && isActive);
  // A rate below 1 is charged as a fraction; staff who meant a percentage are asked first.
  const [fractions, setFractions] = useState<string | null>(null);
  useSaveButton(isActive, busy, () => {
    const label = fractionRatesLabel(form.taxes);
    if (label) setFractions(label);
    else void save();
  });

  if (loading) return <FullPageLoading />;
  return (
    <div data-profile-page className="mx-auto w-full max-w-4xl space-y-5 p-6">
      <BrandImages form={form} onChange={setForm} onFile={(file, kind) => void upload(file, kind)} />
      <Identity form={form} onChange={setForm} />
      <Taxes form={form} onChange={setForm} />
      <Languages form={form} onChange={setForm} languages={languages} />
      <Contact form={form} onChange={setForm} />
      <ConfirmDialog
        open={fractions !== null}
        onOpenChange={(open) => !open && setFractions(null)}
        title={t("profile.tax_fraction_title")}
        description={t("profile.tax_fraction_confirm").replace("{label}", fractions ?? "")}
        confirmText={t("common.save")}
        cancelText={t("common.cancel")}
        onConfirm={() => {
          setFractions(null);
          void save();
        }}
      />
    </div>
  );
}
