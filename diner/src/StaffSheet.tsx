import { useState } from "react";
import type { Refusal } from "./backend";
import type { Texts, TextKey } from "./i18n";
import { Sheet } from "./ui/Sheet";

/** The calls for staff the console knows, in the order it lists them. */
export const REQUEST_TYPES = ["GENERAL_SERVICE", "REQUEST_BILL", "REFILL_WATER", "CLEAR_TABLE", "ORDER_ASSISTANCE"] as const;

export function StaffSheet({ t, requests, checking, onCall, onClose, describe }: {
  t: Texts;
  requests: Record<string, string>;
  checking: Record<string, boolean>;
  onCall: (type: string) => Promise<Refusal | null>;
  onClose: () => void;
  /** A refusal in the reader's language. */
  describe: (refusal: Refusal) => string;
}) {
  const [busy, setBusy] = useState<string | null>(null);
  const [refusal, setRefusal] = useState<Refusal | null>(null);
  const call = async (type: string) => {
    setBusy(type);
    setRefusal(await onCall(type));
    setBusy(null);
  };
  return (
    <Sheet title={t("call_staff")} closeLabel={t("close")} onClose={onClose}>
      {refusal && <p role="alert" className="mb-2 text-sm text-red-600 dark:text-red-400">{describe(refusal)}</p>}
      <ul className="grid gap-2">
        {REQUEST_TYPES.map((type) => {
          const state = requests[type];
          return (
            <li key={type}>
              <button
                type="button"
                disabled={busy !== null || checking[type]}
                onClick={() => call(type)}
                className="flex min-h-12 w-full items-center justify-between rounded-xl border border-stone-300 px-4 text-left font-medium dark:border-stone-600"
              >
                <span>{t(`request_${type}` as TextKey)}</span>
                {checking[type] ? (
                  <span role="status" className="text-xs text-orange-700 dark:text-orange-400" data-request-state="CHECKING">{t("checking_call")}</span>
                ) : state && (
                  <span className="text-xs text-orange-700 dark:text-orange-400" data-request-state={state}>
                    {state === "COMPLETED" ? t("request_done") : t("request_sent")}
                  </span>
                )}
              </button>
            </li>
          );
        })}
      </ul>
    </Sheet>
  );
}
