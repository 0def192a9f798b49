import { ExternalLink, Layers, LayoutDashboard, Printer, QrCode, Zap } from "lucide-react";
import { productSettings } from "../config/productSettings";
import { useI18n } from "../i18n/i18n";
import { Logo } from "../layout/Logo";
import { Button } from "../ui/Button";
import { Dialog, DialogBody, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "../ui/Dialog";

const FEATURES = [
  { icon: Layers, key: "about.feature_multi_platform" },
  { icon: Zap, key: "about.feature_realtime" },
  { icon: LayoutDashboard, key: "about.feature_tables" },
  { icon: Printer, key: "about.feature_printer" },
  { icon: QrCode, key: "about.feature_qr" },
];

/** The system browser through the shell; a new browser window when there is no shell opener. */
export async function openWebsite(url: string = productSettings.websiteUrl): Promise<void> {
  try {
    const { openUrl } = await import("../shell/bridge");
    await openUrl(url);
  } catch {
    try {
      window.open(url, "_blank", "noopener,noreferrer");
    } catch (error) {
      console.error("Failed to open website:", error);
    }
  }
}

export function AboutDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const { t } = useI18n();
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent onClose={() => onOpenChange(false)} className="max-w-md">
        <DialogHeader>
          <DialogTitle>{t("about.title")}</DialogTitle>
        </DialogHeader>
        <DialogBody className="space-y-5">
          <div className="flex items-center gap-4">
            <div className="grid size-16 place-items-center rounded-2xl bg-slate-900 shadow-lg dark:bg-slate-800">
              <Logo className="size-11" />
            </div>
            <div>
              <p className="text-lg font-semibold">{t("about.merchant")}</p>
              <p className="text-sm text-slate-500 dark:text-slate-400">{t("about.version")}</p>
            </div>
          </div>
          <section className="rounded-xl border border-slate-200 bg-slate-50 p-4 dark:border-slate-700 dark:bg-slate-800/60">
            <h3 className="mb-3 text-xs font-semibold tracking-wider text-slate-500 uppercase dark:text-slate-400">{t("about.core_features")}</h3>
            <ul className="space-y-2.5">
              {FEATURES.map(({ icon: Icon, key }) => (
                <li key={key} className="flex items-center gap-3 text-sm">
                  <span className="grid size-7 place-items-center rounded-lg bg-blue-100 text-blue-600 dark:bg-blue-500/15 dark:text-blue-400">
                    <Icon className="size-4" />
                  </span>
                  {t(key)}
                </li>
              ))}
            </ul>
          </section>
          <Button variant="secondary" className="w-full" onClick={() => void openWebsite()}>
            <ExternalLink className="size-4" />
            {t("about.visit_website")}
          </Button>
        </DialogBody>
        <DialogFooter className="justify-center border-t border-slate-100 pt-4 text-xs text-slate-400 dark:border-slate-800">
          © {new Date().getFullYear()} {productSettings.publisherName} {t("about.rights_reserved")}
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
