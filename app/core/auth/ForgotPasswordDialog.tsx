import { useEffect, useState, type FormEvent } from "react";
import { KeyRound, Mail } from "lucide-react";
import { backendClient } from "../backend";
import { getMerchantUrl } from "../config/runtimeConfig";
import { useI18n } from "../i18n/i18n";
import { Button } from "../ui/Button";
import { Dialog, DialogBody, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "../ui/Dialog";
import { Input } from "../ui/Input";
import { Spinner } from "../ui/Loading";
import { ErrorBox } from "./formParts";
import { errorText } from "./session";

const trimSlashes = (text: string) => text.replace(/\/+$/, "");

/** Where the reset e-mail's link leads: the merchant console, or this very page when none is configured. */
export function resetRedirectUrl(merchantUrl = getMerchantUrl(), here: Pick<Location, "origin" | "pathname"> = window.location): string {
  const base = trimSlashes(merchantUrl) || trimSlashes(here.origin + here.pathname);
  return `${base}/#/reset-password`;
}

export function ForgotPasswordDialog({ open, onOpenChange, initialEmail }: { open: boolean; onOpenChange: (open: boolean) => void; initialEmail: string }) {
  const { t } = useI18n();
  const [email, setEmail] = useState("");
  const [sending, setSending] = useState(false);
  const [error, setError] = useState("");
  const [sent, setSent] = useState(false);

  useEffect(() => {
    if (open) setEmail(initialEmail);
  }, [open]); // the prefill is taken once, when the dialog opens

  const close = () => {
    onOpenChange(false);
    setEmail("");
    setError("");
    setSent(false);
  };

  const send = async (event?: FormEvent) => {
    event?.preventDefault();
    const address = email.trim();
    if (sending) return;
    if (!address) {
      setError(t("forgot.error.empty_email"));
      return;
    }
    setError("");
    setSending(true);
    const { error: sendError } = await backendClient.auth.resetPasswordForEmail(address, { redirectTo: resetRedirectUrl() });
    setSending(false);
    if (sendError) setError(errorText(sendError, t("forgot.error.failed")));
    else setSent(true);
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !next && close()}>
      <DialogContent onClose={close} className="max-w-md">
        {sent ? (
          <>
            <DialogBody className="flex flex-col items-center pt-10 text-center">
              <div className="mb-4 grid size-14 place-items-center rounded-2xl bg-emerald-50 text-emerald-600 dark:bg-emerald-500/15 dark:text-emerald-400">
                <Mail className="size-7" />
              </div>
              <DialogTitle>{t("forgot.check_email_title")}</DialogTitle>
              <p data-testid="forgot-sent" className="mt-2 text-sm text-slate-500 dark:text-slate-400">
                {t("forgot.check_email_desc")}
                <strong className="text-slate-800 dark:text-slate-100">{email.trim()}</strong>
                {t("forgot.check_email_desc_2")}
              </p>
            </DialogBody>
            <DialogFooter className="justify-center">
              <Button className="w-full" onClick={close}>
                {t("forgot.done")}
              </Button>
            </DialogFooter>
          </>
        ) : (
          <form onSubmit={send} noValidate>
            <DialogHeader>
              <div className="mb-3 grid size-11 place-items-center rounded-xl bg-blue-50 text-blue-600 dark:bg-blue-500/15 dark:text-blue-400">
                <KeyRound className="size-5" />
              </div>
              <DialogTitle>{t("forgot.title")}</DialogTitle>
              <DialogDescription>{t("forgot.enter_email_desc")}</DialogDescription>
            </DialogHeader>
            <DialogBody className="space-y-3">
              <Input id="forgot-email" type="email" autoFocus value={email} onChange={(e) => setEmail(e.target.value)} placeholder={t("login.email_placeholder")} />
              <ErrorBox message={error} />
            </DialogBody>
            <DialogFooter>
              <Button variant="secondary" onClick={close}>
                {t("forgot.cancel")}
              </Button>
              <Button type="submit" disabled={!email.trim() || sending}>
                {sending && <Spinner size="sm" color="white" />}
                {sending ? t("forgot.sending") : t("forgot.send_link")}
              </Button>
            </DialogFooter>
          </form>
        )}
      </DialogContent>
    </Dialog>
  );
}
