import { useState } from "react";
import { api, REPEAT_CHOICES, useMerchant, type RepeatChoice } from "../../data";
import { useI18n } from "../i18n/i18n";
import { cx } from "../ui/cx";

const LABELS: Record<RepeatChoice, string> = { off: "alerts.repeat_off", "10": "alerts.repeat_10", "30": "alerts.repeat_30" };

/** How often this console sounds an alert again until staff deal with it, for the current store. */
export function AlertRepeatSetting() {
  const { t } = useI18n();
  const { merchant } = useMerchant();
  const merchantId = merchant?.id ?? null;
  const [choice, setChoice] = useState<RepeatChoice>(() => api.readAlertRepeat(merchantId));
  const choose = (value: RepeatChoice) => {
    if (!merchantId) return;
    api.saveAlertRepeat(merchantId, value);
    setChoice(value);
  };
  return (
    <section className="px-2.5">
      <h2 className="mb-2 text-[11px] font-semibold tracking-wider text-slate-500 uppercase dark:text-slate-400">{t("alerts.repeat_title")}</h2>
      <div role="radiogroup" aria-label={t("alerts.repeat_title")} className="grid grid-cols-3 gap-1 rounded-xl bg-slate-100 p-1 dark:bg-slate-800">
        {REPEAT_CHOICES.map((value) => (
          <button
            key={value}
            type="button"
            role="radio"
            aria-checked={choice === value}
            data-repeat={value}
            onClick={() => choose(value)}
            className={cx(
              "h-8 rounded-lg text-xs font-semibold",
              choice === value ? "bg-white text-slate-900 shadow-sm dark:bg-slate-950 dark:text-white" : "text-slate-500 dark:text-slate-400",
            )}
          >
            {t(LABELS[value])}
          </button>
        ))}
      </div>
    </section>
  );
}
