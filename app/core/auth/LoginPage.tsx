import { useEffect, useState, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { LogIn } from "lucide-react";
import { backendClient } from "../backend";
import { api } from "../../data";
import { accountRegion, storeRegion } from "../config/regions";
import { interpolate, useI18n } from "../i18n/i18n";
import { toastStore } from "../layout/toastStore";
import { Button } from "../ui/Button";
import { Input } from "../ui/Input";
import { Spinner } from "../ui/Loading";
import { ForgotPasswordDialog } from "./ForgotPasswordDialog";
import { AuthCard, ErrorBox, Field, PasswordInput, RegionSelect, useStoredRegion } from "./formParts";
import { errorText, goHome, readUsableSession } from "./session";

type Phase = "idle" | "signing-in" | "syncing";

export default function LoginPage() {
  const { t } = useI18n();
  const navigate = useNavigate();
  const [region, setRegion] = useStoredRegion();
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [phase, setPhase] = useState<Phase>("idle");
  const [error, setError] = useState("");
  const [forgotOpen, setForgotOpen] = useState(false);

  useEffect(() => {
    let cancelled = false;
    readUsableSession()
      .then((session) => {
        if (session && !cancelled) return goHome(navigate);
      })
      .catch((err) => console.error("Session check failed", err));
    return () => {
      cancelled = true;
    };
  }, [navigate]);

  const canSubmit = email.trim() !== "" && password !== "" && phase === "idle";

  const signIn = async (event: FormEvent) => {
    event.preventDefault();
    if (!canSubmit) return;
    setError("");
    setPhase("signing-in");
    try {
      const { data, error: authError } = await backendClient.auth.signInWithPassword({ email: email.trim(), password });
      if (authError || !data?.session) throw authError ?? new Error("");
      // The account's own region wins over the form's, so every console it signs in on remembers it.
      storeRegion(accountRegion(data.session) ?? region);
      toastStore.show(t("login.success"), "success");
      await backendClient.auth.refreshSession();
      setPhase("syncing");
      const sync = await api.syncMerchantData(data.session.user.id);
      if (!sync?.success) console.warn("Login sync failed:", sync?.error);
      await goHome(navigate);
    } catch (err) {
      const message = errorText(err, t("common.error"));
      setError(message);
      toastStore.show(interpolate(t("login.error_message"), { message }), "error");
      setPhase("idle");
    }
  };

  const label = phase === "syncing" ? t("login.syncing") : phase === "signing-in" ? t("login.signing_in") : t("login.sign_in");

  return (
    <>
      <AuthCard icon={<LogIn className="size-5" />} title={t("login.welcome")} subtitle={t("login.subtitle")}>
        <form onSubmit={signIn} className="space-y-4" noValidate>
          <RegionSelect value={region} onChange={setRegion} />
          <Field label={t("login.email")} htmlFor="email">
            <Input id="email" type="email" autoComplete="username" value={email} onChange={(e) => setEmail(e.target.value)} placeholder={t("login.email_placeholder")} />
          </Field>
          <Field label={t("login.password")} htmlFor="password">
            <PasswordInput id="password" autoComplete="current-password" value={password} onChange={(e) => setPassword(e.target.value)} placeholder={t("login.password_placeholder")} />
          </Field>
          <ErrorBox message={error} />
          <Button type="submit" className="h-11 w-full" disabled={!canSubmit}>
            {phase !== "idle" && <Spinner size="sm" color="white" />}
            {label}
          </Button>
        </form>
        <div className="mt-5 flex items-center justify-between text-sm">
          <a href="#/register" className="font-medium text-blue-600 hover:underline dark:text-blue-400">
            {t("login.create_account")}
          </a>
          <button type="button" onClick={() => setForgotOpen(true)} className="font-medium text-slate-500 hover:text-slate-800 dark:text-slate-400 dark:hover:text-slate-200">
            {t("login.forgot_password")}
          </button>
        </div>
      </AuthCard>
      <p className="mt-6 text-center text-xs text-slate-500 dark:text-slate-400">{t("login.powered_by")}</p>
      <ForgotPasswordDialog open={forgotOpen} onOpenChange={setForgotOpen} initialEmail={email.trim()} />
    </>
  );
}
