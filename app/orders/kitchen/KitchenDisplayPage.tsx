import { useEffect, useMemo, useState } from "react";
import { CheckCheck, ChefHat } from "lucide-react";
import { cx, LoadingBlock, toastStore, useHeader, useI18n, type EmbeddedPageProps } from "../../core";
import { ALL_STATIONS, api, invalidate, storeStations, useFirstLoadGate, useMerchant, useOrders, type Station } from "../../data";
import { boardAge, shortNumber } from "../model";
import { FireCourseButtons } from "../shared/FireCourseButtons";
import { kitchenTickets, type KitchenTicket, type TicketLevel } from "./tickets";

const LEVEL_STYLES: Record<TicketLevel, string> = {
  fresh: "border-slate-200 dark:border-slate-700",
  late: "border-amber-400 dark:border-amber-500",
  overdue: "border-red-500 dark:border-red-500",
};
const AGE_STYLES: Record<TicketLevel, string> = {
  fresh: "bg-slate-100 text-slate-700 dark:bg-slate-800 dark:text-slate-200",
  late: "bg-amber-100 text-amber-800 dark:bg-amber-500/20 dark:text-amber-300",
  overdue: "bg-red-600 text-white",
};

// Ages move on without any data change.
function useMinuteClock(): number {
  const [now, setNow] = useState(Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 15_000);
    return () => clearInterval(timer);
  }, []);
  return now;
}

function Ticket({ ticket, now, busy, merchantId, onBump }: {
  ticket: KitchenTicket; now: number; busy: boolean; merchantId: string | null; onBump: () => void;
}) {
  const { t } = useI18n();
  return (
    <article data-ticket={ticket.key} data-level={ticket.level}
      className={cx("flex flex-col rounded-2xl border-2 bg-white shadow-sm dark:bg-slate-900", LEVEL_STYLES[ticket.level])}>
      <header className="flex items-center justify-between gap-2 border-b border-slate-100 px-4 py-3 dark:border-slate-800">
        <div>
          <p className="text-2xl font-black">{t("home.table")} {ticket.tableNumber || "—"}</p>
          <p className="text-xs text-slate-500 dark:text-slate-400">{shortNumber(ticket.orderNumber)} · {t("tables.round").replace("{n}", String(ticket.round))}</p>
        </div>
        <span className={cx("rounded-full px-3 py-1 text-sm font-bold tabular-nums", AGE_STYLES[ticket.level])}>
          {boardAge(ticket.since, t("kanban.time_now"), now)}
        </span>
      </header>
      <ul className="flex-1 space-y-1.5 px-4 py-3">
        {ticket.lines.map((line) => (
          <li key={line.id} className="text-base">
            <span className="font-black">{line.quantity}×</span> <span className="font-semibold">{line.item_name}</span>
            {ticket.stationId === undefined && line.station_name && (
              <span data-line-station className="ml-2 rounded bg-slate-100 px-1.5 py-0.5 text-xs font-semibold text-slate-600 uppercase dark:bg-slate-800 dark:text-slate-300">{line.station_name}</span>
            )}
            {(line.selected_modifiers ?? []).length > 0 && (
              <span className="block pl-6 text-sm text-slate-500 italic dark:text-slate-400">
                {(line.selected_modifiers as { name?: string }[]).map((m) => m.name).join(", ")}
              </span>
            )}
            {line.special_instructions && <span className="block pl-6 text-sm text-orange-600 dark:text-orange-400">{line.special_instructions}</span>}
          </li>
        ))}
      </ul>
      {ticket.heldCourses.map((course) => (
        <div key={course.id} data-held-course={course.id} className="mx-4 mb-3 rounded-lg border border-dashed border-slate-300 px-3 py-2 text-slate-500 dark:border-slate-600 dark:text-slate-400">
          <p className="text-xs font-bold tracking-wide uppercase">{t("courses.held").replace("{name}", course.name)}</p>
          {ticket.held.filter((line) => line.course_id === course.id).map((line) => (
            <p key={line.id} className="text-sm"><span className="font-bold">{line.quantity}×</span> {line.item_name}</p>
          ))}
        </div>
      ))}
      <FireCourseButtons orderId={ticket.orderId} merchantId={merchantId} courses={ticket.heldCourses} className="mx-3 mb-3" />
      {ticket.notes && <p className="mx-4 mb-3 rounded-lg bg-orange-50 px-3 py-2 text-sm text-orange-700 dark:bg-orange-500/10 dark:text-orange-300">{ticket.notes}</p>}
      <button type="button" data-bump={ticket.key} disabled={busy} onClick={onBump}
        className="m-3 mt-0 inline-flex h-12 items-center justify-center gap-2 rounded-xl bg-emerald-700 text-lg font-bold text-white hover:bg-emerald-800 disabled:opacity-60">
        <CheckCheck className="size-5" />
        {t("kitchen.bump")}
      </button>
    </article>
  );
}

const ALL = ALL_STATIONS;

function useStationChoice(merchantId: string | null, stations: readonly Station[]): [string, (choice: string) => void] {
  const [choice, setChoice] = useState(() => api.readKitchenStation(merchantId));
  useEffect(() => setChoice(api.readKitchenStation(merchantId)), [merchantId]);
  const choose = (next: string) => {
    if (merchantId) api.saveKitchenStation(merchantId, next);
    setChoice(next);
  };
  const known = choice === ALL || choice === "" || stations.some((s) => s.id === choice);
  return [known ? choice : ALL, choose];
}

function StationFilter({ stations, choice, onChoose }: { stations: readonly Station[]; choice: string; onChoose: (choice: string) => void }) {
  const { t } = useI18n();
  const choices = [{ id: ALL, name: t("stations.all_stations") }, ...stations, { id: "", name: t("stations.default_station") }];
  return (
    <div role="radiogroup" aria-label={t("stations.label")} className="flex flex-wrap gap-2" data-station-filter>
      {choices.map((c) => (
        <button key={c.id} type="button" role="radio" aria-checked={choice === c.id} data-station={c.id}
          onClick={() => onChoose(c.id)}
          className={cx("h-10 rounded-xl px-4 text-sm font-semibold",
            choice === c.id ? "bg-blue-600 text-white" : "bg-white text-slate-700 ring-1 ring-slate-200 hover:bg-slate-50 dark:bg-slate-900 dark:text-slate-200 dark:ring-slate-700 dark:hover:bg-slate-800")}>
          {c.name}
        </button>
      ))}
    </div>
  );
}

/** The kitchen's screen: rounds still to make as tickets, oldest first; a bump marks one done for every console. */
export default function KitchenDisplayPage({ embedded, isActive = true }: Partial<EmbeddedPageProps>) {
  const { t } = useI18n();
  const { merchant } = useMerchant();
  const merchantId = merchant?.id ?? null;
  const { orders, isLoading } = useOrders(merchantId, { status: "CONFIRMED", limit: 200 });
  const ready = useFirstLoadGate({ enabled: !!merchantId, isLoading, resetKey: merchantId });
  const now = useMinuteClock();
  const [busy, setBusy] = useState<ReadonlySet<string>>(new Set());
  const stations = useMemo(() => storeStations(merchant), [merchant]);
  const [station, chooseStation] = useStationChoice(merchantId, stations);
  const shown = stations.length > 0 && station !== ALL ? station : undefined;
  const tickets = useMemo(() => kitchenTickets(orders, now, shown), [orders, now, shown]);
  useHeader({ title: t("kitchen.title"), showBack: false }, !embedded && isActive);

  const bump = async (ticket: KitchenTicket) => {
    setBusy((s) => new Set(s).add(ticket.key));
    const { error } = await api.bumpKitchenRound(ticket.orderId, ticket.round, ticket.stationId);
    setBusy((s) => {
      const next = new Set(s);
      next.delete(ticket.key);
      return next;
    });
    if (error) toastStore.show(t("kitchen.bump_failed").replace("{message}", error), "error");
    else invalidate("orders");
  };

  return (
    <div data-testid="kitchen-page" data-tickets={ready ? tickets.length : undefined} className="flex min-h-full flex-col gap-4 p-5">
      {stations.length > 0 && <StationFilter stations={stations} choice={station} onChoose={chooseStation} />}
      {!ready ? (
        <LoadingBlock message={t("common.loading")} />
      ) : tickets.length === 0 ? (
        <div className="flex flex-1 flex-col items-center justify-center gap-2 py-16 text-center text-slate-500 dark:text-slate-400">
          <ChefHat className="size-12 text-slate-300 dark:text-slate-400" />
          <p className="font-semibold text-slate-700 dark:text-slate-200">{t("kitchen.no_tickets")}</p>
          <p className="text-sm">{t("kitchen.all_done")}</p>
        </div>
      ) : (
        <div className="grid grid-cols-1 gap-4 sm:grid-cols-2 xl:grid-cols-3 2xl:grid-cols-4">
          {tickets.map((ticket) => (
            <Ticket key={ticket.key} ticket={ticket} now={now} busy={busy.has(ticket.key)} merchantId={merchantId} onBump={() => void bump(ticket)} />
          ))}
        </div>
      )}
    </div>
  );
}
