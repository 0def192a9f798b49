import { useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { AlertTriangle, LayoutTemplate, RotateCcw, Sparkles } from "lucide-react";
import { api, catchUpRemoteChanges } from "../../data";
import { errorText } from "../../core/auth/session";
import { interpolate, useI18n } from "../../core/i18n/i18n";
import { useHeader } from "../../core/layout/header";
import { toastStore } from "../../core/layout/toastStore";
import { landingPath } from "../../core";
import { Button } from "../../core/ui/Button";
import { ConfirmDialog } from "../../core/ui/ConfirmDialog";
import { FullPageLoading, Spinner } from "../../core/ui/Loading";
import { cx } from "../../core/ui/cx";
import { TemplateCard } from "./TemplateCard";
import { BUILT_IN_TEMPLATES, resetRequest } from "./templates";

type Mode = "fresh" | "template";

/** The words for a refused reset (a coded refusal comes worded in the reader's language): its message, else its error. */
function refusalText(answer: { message?: unknown; error?: unknown } | null | undefined): string {
  if (typeof answer?.message === "string" && answer.message) return answer.message;
  if (typeof answer?.error === "string") return answer.error;
  return errorText(answer?.error, "");
}

interface ResetStorePageProps {
  isActive?: boolean;
  embedded?: boolean;
}

function ModeChoice({ selected, onSelect, icon, title, description }: { selected: boolean; onSelect: () => void; icon: React.ReactNode; title: string; description: string }) {
  return (
    <button
      type="button"
      role="radio"
      aria-checked={selected}
      onClick={onSelect}
      className={cx(
        "flex flex-1 items-start gap-3 rounded-2xl border p-4 text-left transition-all",
        selected ? "border-blue-500 bg-blue-50/70 ring-4 ring-blue-500/10 dark:border-blue-400 dark:bg-blue-500/10" : "border-slate-200 bg-white hover:border-slate-300 dark:border-slate-700 dark:bg-slate-900",
      )}
    >
      <span className={cx("grid size-10 shrink-0 place-items-center rounded-xl", selected ? "bg-blue-600 text-white" : "bg-slate-100 text-slate-500 dark:bg-slate-800")}>{icon}</span>
      <span>
        <span className="block font-semibold">{title}</span>
        <span className="mt-0.5 block text-sm text-slate-600 dark:text-slate-400">{description}</span>
      </span>
    </button>
  );
}

export default function ResetStorePage({ isActive = true, embedded = false }: ResetStorePageProps) {
  const { t } = useI18n();
  const navigate = useNavigate();
  const [checking, setChecking] = useState(true);
  const [mode, setMode] = useState<Mode>("fresh");
  const [templateId, setTemplateId] = useState(BUILT_IN_TEMPLATES[0]!.id);
  const [confirmOpen, setConfirmOpen] = useState(false);
  const [running, setRunning] = useState(false);
  const [error, setError] = useState("");
  useHeader({ title: t("reset_store.title"), showBack: true, backUrl: "/settings" }, isActive && !embedded);

  useEffect(() => {
    let cancelled = false;
    api
      .getSession()
      .then((session) => {
        if (cancelled) return;
        if (!session) navigate("/login", { replace: true });
        setChecking(false);
      })
      .catch((err: unknown) => {
        if (cancelled) return;
        setError(errorText(err, t("reset_store.error_load_templates")));
        setChecking(false);
      });
    return () => {
      cancelled = true;
    };
  }, [navigate, t]);

  const template = mode === "template" ? (BUILT_IN_TEMPLATES.find((tpl) => tpl.id === templateId) ?? null) : null;

  const reset = async () => {
    setConfirmOpen(false);
    setError("");
    setRunning(true);
    try {
      const answer = await api.resetMyStore(resetRequest(template, await api.ensureMerchantProfile()));
      if (!answer?.success) {
        setError(refusalText(answer) || t("reset_store.error_contact_support"));
        return;
      }
      // The old menu leaves this console now: a pull skipped by the throttle would leave it on screen.
      const merchant = await api.reloadMerchantProfile();
      if (merchant?.id) await catchUpRemoteChanges(merchant.id).catch((error) => console.error("Pull after reset failed:", error));
      toastStore.show(t("reset_store.toast_success"), "success");
      navigate(landingPath(), { replace: true });
    } catch (err) {
      setError(errorText(err, t("reset_store.error_try_again")));
    } finally {
      setRunning(false);
    }
  };

  if (checking) return <FullPageLoading />;

  return (
    <div className="mx-auto max-w-3xl space-y-6 p-6">
      <section className="flex gap-4 rounded-2xl border border-red-200 bg-red-50 p-5 dark:border-red-500/30 dark:bg-red-500/10">
        <AlertTriangle className="mt-0.5 size-6 shrink-0 text-red-600 dark:text-red-400" />
        <div>
          <p className="text-xs font-bold tracking-wider text-red-700 uppercase dark:text-red-400">{t("reset_store.danger_zone")}</p>
          <h2 className="mt-1 text-lg font-semibold text-red-900 dark:text-red-200">{t("reset_store.reset_store_data")}</h2>
          <p className="mt-1 text-sm leading-relaxed text-red-800/80 dark:text-red-200/80">{t("reset_store.danger_desc")}</p>
        </div>
      </section>

      <section>
        <h3 className="mb-3 text-sm font-semibold text-slate-700 dark:text-slate-300">{t("reset_store.options")}</h3>
        <div role="radiogroup" className="flex flex-col gap-3 sm:flex-row">
          <ModeChoice selected={mode === "fresh"} onSelect={() => setMode("fresh")} icon={<Sparkles className="size-5" />} title={t("reset_store.start_fresh")} description={t("reset_store.start_fresh_desc")} />
          <ModeChoice selected={mode === "template"} onSelect={() => setMode("template")} icon={<LayoutTemplate className="size-5" />} title={t("reset_store.use_template")} description={t("reset_store.use_template_desc")} />
        </div>
      </section>

      {mode === "template" && (
        <section>
          <h3 className="mb-3 text-sm font-semibold text-slate-700 dark:text-slate-300">{t("reset_store.choose_template")}</h3>
          <div role="radiogroup" className="grid gap-2.5 md:grid-cols-2">
            {BUILT_IN_TEMPLATES.map((tpl) => (
              <TemplateCard key={tpl.id} template={tpl} selected={tpl.id === templateId} onSelect={() => setTemplateId(tpl.id)} showThumbnail={false} />
            ))}
          </div>
        </section>
      )}

      <div className="flex flex-col items-end gap-2 border-t border-slate-200 pt-5 dark:border-slate-800">
        <Button variant="danger" data-testid="reset-store-button" className="h-11 px-6" disabled={running || (mode === "template" && !template)} onClick={() => setConfirmOpen(true)}>
          {running ? <Spinner size="sm" color="white" /> : <RotateCcw className="size-4" />}
          {running ? t("reset_store.resetting") : t("reset_store.button_reset")}
        </Button>
        {error && (
          <p role="alert" data-testid="form-error" className="text-sm text-red-600 dark:text-red-400">
            {error}
          </p>
        )}
      </div>

      <ConfirmDialog
        open={confirmOpen}
        onOpenChange={(open) => !running && setConfirmOpen(open)}
        variant="danger"
        isLoading={running}
        title={t("reset_store.confirm_title")}
        description={`${template ? interpolate(t("reset_store.confirm_desc_with_name"), { name: template.name }) : t("reset_store.confirm_fresh_desc")}\n\n${t("reset_store.confirm_continue")}`}
        confirmText={t("reset_store.confirm_button")}
        cancelText={t("common.cancel")}
        onConfirm={() => void reset()}
      />
    </div>
  );
}
