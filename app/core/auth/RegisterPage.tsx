import { useState, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { Mail, Store } from "lucide-react";
import { api } from "../../data";
import { backendClient, type Session } from "../backend";
import { accountRegion, storeRegion } from "../config/regions";
import { interpolate, useI18n } from "../i18n/i18n";
import { toastStore } from "../layout/toastStore";
import { Button } from "../ui/Button";
import { Input } from "../ui/Input";
import { Spinner } from "../ui/Loading";
import { AuthCard, ErrorBox, Field, PasswordInput, RegionSelect, useStoredRegion } from "./formParts";
import { useSignInOnceConfirmed } from "./confirmationWait";
import { errorText, goHome } from "./session";

export default function RegisterPage() {
  const { t } = useI18n();
  const navigate = useNavigate();
  const [region, setRegion] = useStoredRegion();
  const [restaurantName, setRestaurantName] = useState("");
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const [creating, setCreating] = useState(false);
  const [error, setError] = useState("");
  const [checkEmail, setCheckEmail] = useState(false);

  const canSubmit = restaurantName.trim() !== "" && email.trim() !== "" && password !== "" && !creating;

  // Confirmed in a browser: this console signs in by itself and goes on to set the store up.
  const continueConfirmed = async (session: Session) => {
    storeRegion(accountRegion(session) ?? region);
    toastStore.show(t("login.success"), "success");
    const sync = await api.syncMerchantData(session.user.id);
    if (!sync?.success) console.warn("Login sync failed:", sync?.error);
    await goHome(navigate);
  };
  useSignInOnceConfirmed(checkEmail, email.trim(), password, (session) => void continueConfirmed(session));

  const register = async (event: FormEvent) => {
    event.preventDefault();
    if (!canSubmit) return;
    setError("");
    setCreating(true);
    const { data, error: signUpError } = await backendClient.auth.signUp({
      email: email.trim(),
      password,
      options: {
        data: { restaurant_name: restaurantName.trim(), region },
        emailRedirectTo: `${window.location.origin}/#/login`,
      },
    });
    setCreating(false);
    if (signUpError) {
      const message = errorText(signUpError, t("register.error_failed"));
      setError(message);
      toastStore.show(interpolate(t("register.error_message"), { message }), "error");
      return;
    }
    if (data?.session) {
      storeRegion(region);
      toastStore.show(t("register.account_created"), "success");
      navigate("/initialize", { replace: true });
      return;
    }
    setCheckEmail(true);
    toastStore.show(t("register.check_email_verify"), "success");
  };

  if (checkEmail) {
    return (
      <AuthCard icon={<Mail className="size-5" />} title={t("register.check_email_title")} subtitle={t("register.check_email_verify")}>
        <p data-waiting-confirmation className="mb-4 flex items-center gap-2 text-sm text-slate-500 dark:text-slate-400">
          <Spinner size="sm" />
          {t("register.waiting_confirmation")}
        </p>
        <Button className="h-11 w-full" onClick={() => navigate("/login")}>
          {t("login.back_to_sign_in")}
        </Button>
      </AuthCard>
    );
  }

  return (
    <AuthCard icon={<Store className="size-5" />} title={t("register.title")} subtitle={t("register.subtitle")}>
      <form onSubmit={register} className="space-y-4" noValidate>
        <RegionSelect value={region} onChange={setRegion} />
        <Field label={t("register.restaurant_name_label")} htmlFor="restaurant-name">
          <Input id="restaurant-name" value={restaurantName} onChange={(e) => setRestaurantName(e.target.value)} placeholder={t("profile.store_name_placeholder")} />
        </Field>
        <Field label={t("login.email")} htmlFor="email">
          <Input id="email" type="email" autoComplete="username" value={email} onChange={(e) => setEmail(e.target.value)} placeholder={t("login.email_placeholder")} />
        </Field>
        <Field label={t("login.password")} htmlFor="password">
          <PasswordInput id="password" autoComplete="new-password" value={password} onChange={(e) => setPassword(e.target.value)} placeholder={t("login.password_placeholder")} />
        </Field>
        <ErrorBox message={error} />
        <Button type="submit" className="h-11 w-full" disabled={!canSubmit}>
          {creating && <Spinner size="sm" color="white" />}
          {creating ? t("register.creating") : t("login.create_account")}
        </Button>
      </form>
      <p className="mt-5 text-center text-sm">
        <a href="#/login" className="font-medium text-blue-600 hover:underline dark:text-blue-400">
          {t("register.already_have_account")}
        </a>
      </p>
    </AuthCard>
  );
}
