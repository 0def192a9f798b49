import { useEffect, useState } from "react";
import { CreditCard, Lock, RotateCcw, ShoppingCart, Unlock } from "lucide-react";
import { toAmount } from "../../../shared/money";
import { Button, cx, Dialog, DialogBody, DialogContent, DialogFooter, DialogHeader, DialogTitle, getFrontUrl, interpolate, Spinner, useI18n } from "../../core";
import { useMerchant, useTables, type PosTable } from "../../data";
import { dashboardAge } from "../../orders";
import { StatusChip } from "../drawing/StatusChip";
import { dinerLink, shownLink } from "../model/dinerLink";
import { canReserve, shownStatus, tableStatusStyle } from "../model/status";
import { qrDataUrl } from "../qr/qrImage";
import { useSessionOrder } from "../shared/useSessionOrder";
import { useTableActions } from "../shared/useTableActions";
import { canTransfer, type TransferKind } from "../model/transfer";
import { TransferButtons, TransferDialog } from "../shared/TransferDialog";
import { useTableNavigation } from "../shared/useTableNavigation";

export interface PanelTable extends PosTable {
  detailedStatus?: string;
  session?: { started_at: string };
  duration?: string;
}

const QR_DELAY_MS = 100;

/** The table's code, drawn a moment after the dialog opens so the dialog appears first. */
function useTableQr(link: string) {
  const [image, setImage] = useState<string | null>(null);
  useEffect(() => {
    setImage(null);
    let live = true;
    const timer = window.setTimeout(() => {
      qrDataUrl(link, { width: 200, margin: 1, level: "H" })
        .then((url) => live && setImage(url))
        .catch((error) => console.error("Failed to generate QR code:", error));
    }, QR_DELAY_MS);
    return () => {
      live = false;
      window.clearTimeout(timer);
    };
  }, [link]);
  return image;
}

function InfoTab({ link }: { link: string }) {
  const { t } = useI18n();
  const image = useTableQr(link);
  return (
    <div className="flex flex-col items-center gap-3">
      <div className="grid size-48 place-items-center rounded-2xl border border-slate-200 bg-white p-2 dark:border-slate-700">
        {image ? <img src={image} alt={t("table_manage.qr_code_button")} className="size-full" data-table-qr /> : <Spinner />}
      </div>
      <p className="text-xs font-semibold text-slate-500">{t("tables.qr_link")}</p>
      <code className="max-w-full break-all select-all rounded-lg bg-slate-100 px-2 py-1 font-mono text-xs dark:bg-slate-800" data-table-link>
        {shownLink(link)}
      </code>
    </div>
  );
}

function SessionTab({ table, status }: { table: PanelTable; status: string }) {
  const { t } = useI18n();
  return (
    <div className="space-y-3 text-sm">
      {status === "ACTIVE" && table.duration && (
        <div className="rounded-xl bg-blue-50 p-3 text-blue-800 dark:bg-blue-500/10 dark:text-blue-200">
          <p className="text-xs font-semibold">{t("tables.session_active")}</p>
          <p className="text-2xl font-bold">{table.duration}</p>
        </div>
      )}
      {table.session?.started_at && <p>{t("tables.started")} {dashboardAge(table.session.started_at)}</p>}
      {!table.current_session_id && <p className="text-slate-500">{t("tables.no_session")}</p>}
    </div>
  );
}

/** A dialog about one table: its code and link, its session, and the table actions. */
export function TableSessionPanel({ table, onClose, onUpdated }: {
  table: PanelTable | null;
  onClose: () => void;
  onUpdated: (table: PanelTable) => void;
}) {
  return (
    <Dialog open={!!table} onOpenChange={(open) => !open && onClose()}>
      <DialogContent onClose={onClose} className="max-w-md">
        {table && <PanelContent table={table} onClose={onClose} onUpdated={onUpdated} />}
      </DialogContent>
    </Dialog>
  );
}

function PanelContent({ table, onClose, onUpdated }: { table: PanelTable; onClose: () => void; onUpdated: (table: PanelTable) => void }) {
  const { t } = useI18n();
  const { merchant } = useMerchant();
  const [tab, setTab] = useState<"info" | "session">("info");
  const status = shownStatus(table);
  const { order, loading } = useSessionOrder(table.current_session_id, merchant?.id);
  const { takeOrder, payNow } = useTableNavigation();
  const { tables } = useTables(merchant?.id);
  const [transfer, setTransfer] = useState<TransferKind | null>(null);
  const actions = useTableActions(table.id, (action, row) => {
    if (action === "reset") onUpdated({ ...table, status: "AVAILABLE", detailedStatus: "AVAILABLE", current_session_id: null });
    else if (row) onUpdated({ ...table, ...row, detailedStatus: row.status ?? undefined });
    onClose();
  });
  const link = dinerLink(getFrontUrl(), table.qr_code_token || table.id);
  const payable = toAmount(order?.total_amount) > 0;
  const section = table.display_name || interpolate(t("tables.section_name"), { name: table.local || t("tables.general") });

  return (
    <>
      <DialogHeader>
        <DialogTitle>{t("home.table")} #{table.table_number}</DialogTitle>
        <div className="mt-1 flex items-center gap-2 text-sm text-slate-500 dark:text-slate-400">
          <span>{section}</span>
          <span>·</span>
          <StatusChip tone={tableStatusStyle(status).tone}>{t(tableStatusStyle(status).labelKey)}</StatusChip>
        </div>
      </DialogHeader>
      <DialogBody className="space-y-4">
        <div className="flex gap-1 rounded-xl bg-slate-100 p-1 dark:bg-slate-800">
          {(["info", "session"] as const).map((key) => (
            <button
              key={key}
              type="button"
              onClick={() => setTab(key)}
              className={cx("flex-1 rounded-lg py-1.5 text-sm font-semibold", tab === key ? "bg-white shadow-sm dark:bg-slate-900" : "text-slate-600 dark:text-slate-400")}
            >
              {t(key === "info" ? "home.info" : "tables.session_active")}
            </button>
          ))}
        </div>
        {tab === "info" ? <InfoTab link={link} /> : <SessionTab table={table} status={status} />}
      </DialogBody>
      <DialogFooter className="flex-col gap-2 sm:flex-col">
        <div className="flex w-full gap-2">
          <Button variant="warning" className="flex-1" disabled={actions.busy} onClick={actions.askReset}>
            <RotateCcw className="size-4" />
            {t("tables.reset_session")}
          </Button>
          {status === "RESERVED" ? (
            <Button className="flex-1" disabled={actions.busy} onClick={() => void actions.run("unreserve")}>
              <Unlock className="size-4" />
              {t("tables.unreserve_table")}
            </Button>
          ) : canReserve(status) ? (
            <Button variant="secondary" className="flex-1" disabled={actions.busy} onClick={() => void actions.run("reserve")}>
              <Lock className="size-4" />
              {t("tables.reserve_table")}
            </Button>
          ) : null}
        </div>
        {canTransfer(table) && (
          <div className="flex w-full gap-2">
            <TransferButtons onChoose={setTransfer} />
          </div>
        )}
        {(takeOrder || payNow) && (
          <div className="flex w-full gap-2">
            {takeOrder && (
              <Button variant="secondary" className="flex-1" onClick={() => (takeOrder(table.id), onClose())}>
                <ShoppingCart className="size-4" />
                {t("tables.go_to_order")}
              </Button>
            )}
            {payNow && (
              <Button
                className="flex-1"
                disabled={loading || !payable}
                onClick={() => table.current_session_id && (payNow(table.current_session_id), onClose())}
              >
                {loading ? <Spinner size="sm" color="white" /> : <CreditCard className="size-4" />}
                {t("tables.pay_now")}
              </Button>
            )}
          </div>
        )}
      </DialogFooter>
      {actions.resetDialog}
      <TransferDialog kind={transfer} table={{ ...table, detailedStatus: status }} tables={tables} onClose={() => setTransfer(null)}
        onDone={(kind) => {
          setTransfer(null);
          // The party left this table; after a merge it keeps its session and the bigger bill.
          onUpdated(kind === "move" ? { ...table, status: "AVAILABLE", detailedStatus: "AVAILABLE", current_session_id: null } : { ...table });
          onClose();
        }} />
    </>
  );
}
