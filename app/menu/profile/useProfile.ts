import { useCallback, useEffect, useState } from "react";
import { interpolate, toastStore, useI18n } from "../../core";
import { api, fetchRemoteChanges } from "../../data";
import { EMPTY_FORM, FALLBACK_LANGUAGES, formOf, payloadOf, type LanguageRow, type ProfileForm } from "./profileForm";

export type ImageKind = "logo" | "cover";

/** The profile form's life: one load per opening, picture uploads, and the save. */
export function useProfile() {
  const { t } = useI18n();
  const [form, setForm] = useState<ProfileForm>(EMPTY_FORM);
  const [languages, setLanguages] = useState<readonly LanguageRow[]>(FALLBACK_LANGUAGES);
  const [loading, setLoading] = useState(true);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let live = true;
    (async () => {
      try {
        const rows = await api.getActiveLanguages();
        if (rows.error) throw new Error(rows.error);
        if (live && rows.data.length) setLanguages(rows.data);
        const merchant = await api.ensureMerchantProfile();
        if (!merchant) throw new Error("no merchant");
        if (live) setForm(formOf(merchant));
      } catch (error) {
        console.error("Profile load failed:", error);
        toastStore.show(t("profile.failed_load"), "error");
      } finally {
        if (live) setLoading(false);
      }
    })();
    return () => {
      live = false;
    };
    // The form is read once per opening of the page.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const upload = useCallback(async (file: Blob, kind: ImageKind) => {
    if (!form.id) return;
    setBusy(true);
    try {
      const { url, error } = await api.uploadMerchantImage(file, kind, form.id);
      if (error || !url) throw new Error(error ?? "");
      setForm((prev) => ({ ...prev, [kind === "logo" ? "logo_url" : "cover_image_url"]: url }));
      toastStore.show(interpolate(t("profile.uploaded_success"), { type: t(`profile.${kind}`) }), "success");
    } catch (error) {
      toastStore.show(interpolate(t("profile.upload_failed"), { error: error instanceof Error ? error.message : "" }), "error");
    } finally {
      setBusy(false);
    }
  }, [form.id, t]);

  const save = useCallback(async () => {
    if (busy || !form.id) return;
    setBusy(true);
    try {
      const { error } = await api.updateMerchantProfile(form.id, payloadOf(form));
      if (error) throw error;
      await fetchRemoteChanges(form.id, { fullRefresh: true });
      toastStore.show(t("profile.updated_success"), "success");
    } catch (error) {
      console.error("Profile save failed:", error);
      toastStore.show(t("profile.save_failed"), "error");
    } finally {
      setBusy(false);
    }
  }, [busy, form, t]);

  return { form, setForm, languages, loading, busy, upload, save };
}
