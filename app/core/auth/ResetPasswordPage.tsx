import { useEffect, useState, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { Check, KeyRound, Link2Off, X } from "lucide-react";
import { backendClient } from "../backend";
import { interpolate, useI18n } from "../i18n/i18n";
import { toastStore } from "../layout/toastStore";
import { Button } from "../ui/Button";
import { FullPageLoading, Spinner } from "../ui/Loading";
import { cx } from "../ui/cx";
import { AuthCard, ErrorBox, Field, PasswordInput } from "./formParts";
import { errorText, readUsableSession } from "./session";

type SessionState = "checking" | "present" | "absent";

export default function ResetPasswordPage() {
  const { t } = useI18n();
  const navigate = useNavigate();
  const [sessionState, setSessionState] = useState<SessionState>("checking");
  const [password, setPassword] = useState("");
  const [confirm, setConfirm] = useState("");
  const [updating, setUpdating] = useState(false);
  const [error, setError] = useState("");

  useEffect(() => {
    let cancelled = false;
    readUsableSession()
      .catch(() => null)
      .then((session) => !cancelled && setSessionState(session ? "present" : "absent"));
    return () => {
      cancelled = true;
    };
  }, []);

  const hasSession = sessionState === "present";
  const matches = password === confirm;
  const canSubmit = password !== "" && matches && !updating && hasSession;

  const update = async (event: FormEvent) => {
    event.preventDefault();
    if (updating) return;
    if (!hasSession) return setError(t("reset_password.link_expired_desc"));
    if (!matches) return setError(t("reset_password.passwords_not_match"));
    if (!password) return;
    setError("");
    setUpdating(true);
    const { error: updateError } = await backendClient.auth.updateUser({ password });
    setUpdating(false);
    if (updateError) {
      const message = errorText(updateError, t("reset_password.error_failed"));
      setError(message);
      toastStore.show(interpolate(t("reset_password.error_message"), { message }), "error");
      return;
    }
    toastStore.show(t("reset_password.updated"), "success");
    navigate("/login", { replace: true });
  };

  if (sessionState === "checking") return <FullPageLoading />;

  if (!hasSession) {
    return (
      <AuthCard icon={<Link2Off className="size-5" />} title={t("reset_password.link_expired_title")} subtitle={t("reset_password.link_expired_desc")}>
        <Button className="h-11 w-full" onClick={() => navigate("/login")}>
          {t("login.back_to_sign_in")}
        </Button>
      </AuthCard>
    );
  }

  const bothTyped = password !== "" && confirm !== "";
  return (
    <AuthCard icon={<KeyRound className="size-5" />} title={t("reset_password.title")} subtitle={t("reset_password.subtitle")}>
      <form onSubmit={update} className="space-y-4" noValidate>
        <Field label={t("reset_password.new_password_label")} htmlFor="new-password">
          <PasswordInput id="new-password" autoComplete="new-password" value={password} onChange={(e) => setPassword(e.target.value)} />
        </Field>
        <Field label={t("reset_password.confirm_password_label")} htmlFor="confirm-password">
          <PasswordInput id="confirm-password" autoComplete="new-password" value={confirm} onChange={(e) => setConfirm(e.target.value)} />
        </Field>
        {bothTyped && (
          <p data-testid="password-match" className={cx("flex items-center gap-1.5 text-sm font-medium", matches ? "text-emerald-600 dark:text-emerald-400" : "text-red-600 dark:text-red-400")}>
            {matches ? <Check className="size-4" /> : <X className="size-4" />}
            {matches ? t("reset_password.passwords_match") : t("reset_password.passwords_not_match")}
          </p>
        )}
        <ErrorBox message={error} />
        <Button type="submit" className="h-11 w-full" disabled={!canSubmit}>
          {updating && <Spinner size="sm" color="white" />}
          {updating ? t("reset_password.updating") : t("reset_password.update_button")}
        </Button>
      </form>
    </AuthCard>
  );
}
