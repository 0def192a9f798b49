import { useEffect, useState } from "react";
import { useNavigate } from "react-router";
import { Rocket, Sparkles } from "lucide-react";
import { backendClient } from "../../core/backend";
import { api, fetchRemoteChanges } from "../../data";
import { errorText } from "../../core/auth/session";
import { useI18n } from "../../core/i18n/i18n";
import { accountRegion, landingPath, readStoredRegion, regionStoreDefaults } from "../../core";
import { Button } from "../../core/ui/Button";
import { LoadingBlock, Spinner } from "../../core/ui/Loading";
import { TemplateCard } from "./TemplateCard";
import { emptyStoreChoice, restaurantTypeOf, type StoreTemplate } from "./templates";

type Phase = "loading" | "choosing" | "starting";

export default function InitializePage() {
  const { t } = useI18n();
  const navigate = useNavigate();
  const [phase, setPhase] = useState<Phase>("loading");
  const [templates, setTemplates] = useState<StoreTemplate[]>([]);
  const [chosen, setChosen] = useState<string | null>(null);
  const [error, setError] = useState("");

  useEffect(() => {
    let cancelled = false;
    (async () => {
      const { data: sessionData, error: sessionError } = await backendClient.auth.getSession();
      if (sessionError) throw sessionError;
      if (!sessionData?.session) return navigate("/login", { replace: true });
      await backendClient.auth.refreshSession();
      const { data, error: readError } = await backendClient
        .from("merchant_templates")
        .select("*")
        .eq("is_active", true)
        .order("created_at", { ascending: false });
      if (readError) throw readError;
      if (cancelled) return;
      const rows = (data ?? []) as StoreTemplate[];
      setTemplates(rows);
      setChosen(rows[0]?.id ?? null);
      setPhase("choosing");
    })().catch((err) => {
      if (cancelled) return;
      setError(errorText(err, t("init.error_load_templates")));
      setPhase("choosing");
    });
    return () => {
      cancelled = true;
    };
  }, [navigate, t]);

  const choices = [...templates, emptyStoreChoice(t("init.empty_menu"), t("init.empty_menu_desc"))];

  const start = async () => {
    const template = choices.find((tpl) => tpl.id === chosen);
    if (!template || phase !== "choosing") return;
    setPhase("starting");
    setError("");
    try {
      const { data: sessionData } = await backendClient.auth.getSession();
      if (!sessionData?.session) return navigate("/login", { replace: true });
      const region = accountRegion(sessionData.session) ?? readStoredRegion();
      const { error: applyError } = await api.applyStoreTemplate({
        templateId: template.id,
        restaurantType: restaurantTypeOf(template),
        ...regionStoreDefaults(region, Intl.DateTimeFormat().resolvedOptions().timeZone),
      });
      if (applyError) throw applyError;
      // The new merchant id travels in the refreshed token; the merchant lookup reads it from there.
      await backendClient.auth.refreshSession();
      const merchant = await api.ensureMerchantProfile();
      if (merchant?.id) await fetchRemoteChanges(merchant.id, { fullRefresh: true });
      navigate(landingPath(), { replace: true });
    } catch (err) {
      setError(errorText(err, t("init.error_initialize")));
      setPhase("choosing");
    }
  };

  return (
    <div className="rounded-3xl border border-slate-200 bg-white p-7 shadow-xl shadow-slate-200/50 dark:border-slate-800 dark:bg-slate-900 dark:shadow-black/20">
      <div className="mb-5 grid size-12 place-items-center rounded-2xl bg-blue-50 text-blue-600 dark:bg-blue-500/15 dark:text-blue-400">
        <Sparkles className="size-5" />
      </div>
      <h1 className="text-2xl font-bold tracking-tight">{t("init.welcome")}</h1>
      <p className="mt-1.5 text-sm text-slate-500 dark:text-slate-400">{t("init.subtitle")}</p>
      {phase === "loading" ? (
        <LoadingBlock />
      ) : (
        <div role="radiogroup" className="-mx-1 mt-6 max-h-[46vh] space-y-2.5 overflow-y-auto px-1 py-1">
          {choices.map((template) => (
            <TemplateCard key={template.id} template={template} selected={template.id === chosen} onSelect={() => setChosen(template.id)} />
          ))}
        </div>
      )}
      <Button className="mt-6 h-12 w-full text-base" disabled={!chosen || phase !== "choosing"} onClick={() => void start()}>
        {phase === "starting" ? <Spinner size="sm" color="white" /> : <Rocket className="size-4.5" />}
        {phase === "starting" ? t("init.initializing") : t("init.start_restaurant")}
      </Button>
      {error && (
        <p role="alert" data-testid="form-error" className="mt-3 text-center text-sm text-red-600 dark:text-red-400">
          {error}
        </p>
      )}
    </div>
  );
}
