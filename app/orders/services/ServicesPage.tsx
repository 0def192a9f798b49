import { useMemo, useState } from "react";
import { AlertTriangle, BellOff, CheckCheck, Clock, RotateCw } from "lucide-react";
import { cx, formatStoreTime, LoadingBlock, toastStore, useHeader, useI18n, type TabPageProps } from "../../core";
import { api, invalidate, useFirstLoadGate, useMerchant, useServiceRequests, type ServiceRequest } from "../../data";
import { relativeAge } from "../model";
import { IconButton } from "../shared/pieces";
import { failureText } from "../shared/statusDeps";
import { RequestTypeChip } from "./RequestTypeBadge";
import { activeRequests, historyRequests, isUrgent } from "./requestTypes";
import { useCompleteRequest } from "./useCompleteRequest";

type Tab = "active" | "history";

const URGENT = "#FF3B30";

function useCardAge() {
  const { t, lang } = useI18n();
  return (iso: unknown) =>
    relativeAge(iso, {
      justNow: t("tables.just_now"),
      minutes: (n) => t("tables.min_ago").replace("{n}", String(n)),
      hours: (n) => t("tables.hour_ago").replace("{n}", String(n)),
      date: (at) => formatStoreTime(at, "date", lang),
    });
}

function RequestCard({ request, completing, onComplete }: { request: ServiceRequest; completing: boolean; onComplete: () => void }) {
  const { t } = useI18n();
  const age = useCardAge();
  const status = String(request.status ?? "").toUpperCase();
  const done = status === "COMPLETED";
  const taken = status === "ACKNOWLEDGED";
  const urgent = isUrgent(request) && !done;
  return (
    <article
      data-request-id={request.id}
      data-urgent={urgent || undefined}
      className={cx(
        "flex min-h-40 flex-col justify-between rounded-2xl border border-slate-200 bg-white p-4 shadow-sm dark:border-slate-800 dark:bg-slate-900",
        taken && "opacity-70",
      )}
      style={urgent ? { borderLeft: `4px solid ${URGENT}` } : undefined}
    >
      <div className="flex items-center justify-between gap-2">
        <span className="text-[11px] font-bold tracking-widest text-slate-400">{t("services.table")}</span>
        <RequestTypeChip type={request.request_type_code} />
      </div>
      <div className="flex items-end justify-between gap-2">
        <span className="text-4xl font-black tracking-tight">{request.table_number || "??"}</span>
        {urgent ? (
          <span className="inline-flex items-center gap-1 text-xs font-black" style={{ color: URGENT }}>
            <AlertTriangle className="size-4" />
            {t("services.urgent")}
          </span>
        ) : (
          <span className="inline-flex items-center gap-1 text-xs text-slate-500 dark:text-slate-400">
            <Clock className="size-3.5" />
            {age(done ? (request.updated_at ?? request.created_at) : request.created_at)}
          </span>
        )}
      </div>
      {done ? (
        <div className="flex h-9 items-center justify-center gap-1.5 rounded-xl bg-emerald-50 text-sm font-bold text-emerald-600 dark:bg-emerald-500/10 dark:text-emerald-400">
          <CheckCheck className="size-4" />
          {t("common.done")}
        </div>
      ) : taken ? (
        <button type="button" disabled className="flex h-9 items-center justify-center gap-1.5 rounded-xl bg-slate-200 text-sm font-semibold text-slate-500 dark:bg-slate-800 dark:text-slate-400">
          <Clock className="size-4" />
          {t("common.busy")}
        </button>
      ) : (
        <button
          type="button"
          disabled={completing}
          onClick={onComplete}
          className={cx("h-9 rounded-xl text-sm font-bold text-white disabled:opacity-60", urgent ? "bg-red-500 hover:bg-red-600" : "bg-blue-600 hover:bg-blue-700")}
        >
          {completing ? t("services.completing") : t("common.complete")}
        </button>
      )}
    </article>
  );
}

/** Calls for staff: open ones to answer, completed ones as history. */
export default function ServicesPage({ isActive = true }: Partial<TabPageProps>) {
  const { t } = useI18n();
  const { merchant } = useMerchant();
  const merchantId = merchant?.id ?? null;
  const [tab, setTab] = useState<Tab>("active");
  const { busyId: completingId, complete: completeOne } = useCompleteRequest({
    lists: ["service-requests"],
    successText: t("services.request_completed"),
    failureMessage: (failure) => failureText(failure) ?? t("home.request_failed"),
  });
  const { data, isLoading, refetch } = useServiceRequests(merchantId, { limit: 100 });
  const ready = useFirstLoadGate({ enabled: !!merchantId, isLoading, resetKey: merchantId });
  const shown = useMemo(() => (tab === "active" ? activeRequests(data) : historyRequests(data)), [tab, data]);

  const rightContent = useMemo(() => {
    const completeAll = async () => {
      if (!merchantId) return;
      const open = shown.filter((r) => String(r.status ?? "").toUpperCase() === "PENDING");
      if (open.length === 0) return;
      // Each answer carries its own error: a refused or unsent request is a failure, not a completion.
      const answers = await Promise.allSettled(open.map((r) => api.updateServiceRequestStatus(r.id, "COMPLETED", merchantId)));
      invalidate("service-requests");
      const failure = answers
        .map((answer) => (answer.status === "rejected" ? answer.reason ?? "" : answer.value.error))
        .find((error) => error !== null && error !== undefined);
      if (failure === undefined) toastStore.show(t("services.all_completed"), "success");
      else toastStore.show(failureText(failure) ?? t("home.request_failed"), "error");
    };
    const refresh = async () => {
      try {
        await refetch();
        toastStore.show(t("services.requests_refreshed"), "success");
      } catch {
        toastStore.show(t("services.failed_refresh"), "error");
      }
    };
    return (
      <div className="flex items-center gap-2">
        <button type="button" onClick={() => void completeAll()}
          className="inline-flex h-9 items-center gap-1.5 rounded-xl px-3 text-sm font-semibold text-blue-600 hover:bg-blue-50 dark:text-blue-400 dark:hover:bg-blue-500/10">
          <CheckCheck className="size-4" />
          {t("services.complete_all")}
        </button>
        <span className="h-5 w-px bg-slate-200 dark:bg-slate-700" />
        <IconButton label={t("common.refresh")} onClick={() => void refresh()}>
          <RotateCw className="size-4.5" />
        </IconButton>
      </div>
    );
  }, [merchantId, shown, refetch, t]);
  useHeader({ title: t("services.title"), showBack: false, rightContent }, isActive);

  return (
    <div data-testid="services-page" className="flex min-h-full flex-col gap-4 p-5">
      <div className="flex items-center gap-3">
        <div role="tablist" className="inline-flex gap-1 rounded-xl bg-slate-200/70 p-1 dark:bg-slate-800">
          {(["active", "history"] as const).map((value) => (
            <button key={value} type="button" role="tab" aria-selected={tab === value} data-tab={value} onClick={() => setTab(value)}
              className={cx(
                "h-8 rounded-lg px-4 text-sm font-semibold",
                tab === value ? "bg-white text-slate-900 shadow-sm dark:bg-slate-950 dark:text-white" : "text-slate-500 hover:text-slate-800 dark:text-slate-400 dark:hover:text-slate-200",
              )}>
              {t(value === "active" ? "services.active" : "services.history")}
            </button>
          ))}
        </div>
        {tab === "active" && shown.length > 0 && (
          <span data-testid="pending-count" className="rounded-full bg-blue-600 px-3 py-1 text-xs font-bold text-white">
            {shown.length} {t("services.pending")}
          </span>
        )}
      </div>
      {!ready ? (
        <LoadingBlock message={t("common.loading_requests")} />
      ) : shown.length === 0 ? (
        <div className="flex flex-1 flex-col items-center justify-center gap-2 py-16 text-center text-slate-500 dark:text-slate-400">
          <BellOff className="size-10 text-slate-300 dark:text-slate-600" />
          <p className="font-semibold text-slate-700 dark:text-slate-200">{t(tab === "active" ? "services.no_active" : "services.no_completed")}</p>
          <p className="text-sm">{t("services.all_caught_up")}</p>
        </div>
      ) : (
        <div className="grid grid-cols-2 gap-4 md:grid-cols-3 lg:grid-cols-4 2xl:grid-cols-5">
          {shown.map((r) => (
            <RequestCard key={r.id} request={r} completing={completingId === r.id} onComplete={() => void completeOne(r)} />
          ))}
        </div>
      )}
    </div>
  );
}
