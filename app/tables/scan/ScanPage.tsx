import { useCallback, useEffect, useState } from "react";
import { Camera, CameraOff, CheckCheck, Check, ImageUp, Receipt, ScanLine, Settings2, X } from "lucide-react";
import { Button, cx, useCurrencySymbol, Spinner, toastStore, useHeader, useI18n } from "../../core";
import { api, type Order, type PosTable } from "../../data";
import { changeOrderStatus, formatMoney, OrderDetailModal, statusChangeDeps, useConfirmRequest, type OrderStatus } from "../../orders";
import { readScannedCode } from "../model/tableToken";
import { TableSessionPanel, type PanelTable } from "../panel/TableSessionPanel";
import { decodeQr } from "../qr/decoder";
import { useCameraScanner } from "./useCameraScanner";

async function currentOrderOf(table: PosTable): Promise<Order | null | undefined> {
  try {
    const merchant = await api.ensureMerchantProfile();
    if (!merchant) return undefined;
    const { data, error } = await api.getOrders(merchant.id, { status: ["PENDING", "CONFIRMED"], tableId: table.id });
    if (error) throw error;
    return data[0] ?? null;
  } catch (error) {
    console.error("Error loading active order:", error);
    return undefined;
  }
}

const CIRCLE: Record<string, string> = { AVAILABLE: "bg-emerald-500", ACTIVE: "bg-blue-500" };
const CHIP: Record<string, [string, string]> = {
  AVAILABLE: ["bg-emerald-50 text-emerald-700 dark:bg-emerald-500/15 dark:text-emerald-300", "bg-emerald-500"],
  ACTIVE: ["bg-blue-50 text-blue-700 dark:bg-blue-500/15 dark:text-blue-300", "bg-blue-500"],
};

function TableCard({ table, order, busy, onManage, onView, onAdvance, onScanAnother }: {
  table: PosTable;
  order: Order | null;
  busy: boolean;
  onManage: () => void;
  onView: () => void;
  onAdvance: (target: OrderStatus) => void;
  onScanAnother: () => void;
}) {
  const { t } = useI18n();
  const status = table.status || "AVAILABLE";
  const chipLabel = status === "RESERVED" ? t("tables.reserved") : status === "ACTIVE" ? t("home.active") : t("tables.available");
  const [chip, dot] = CHIP[status] ?? ["bg-slate-100 text-slate-600 dark:bg-slate-800 dark:text-slate-300", "bg-slate-400"];
  const orderStatus = String(order?.status ?? "").toUpperCase();
  return (
    <section className="space-y-5 rounded-2xl border border-slate-200 bg-white p-6 dark:border-slate-800 dark:bg-slate-900" data-scanned-table={table.table_number}>
      <div className="flex items-center gap-4">
        <div className={cx("grid size-16 place-items-center rounded-full text-xl font-bold text-white", CIRCLE[status] ?? "bg-slate-400")}>{table.table_number}</div>
        <div className="min-w-0 flex-1">
          <h2 className="text-lg font-bold">{table.display_name || `${t("home.table")} ${table.table_number}`}</h2>
          <p className="text-sm text-slate-500 dark:text-slate-400">{table.local || "General Section"}</p>
        </div>
        <span className={cx("inline-flex items-center gap-1.5 rounded-full px-2.5 py-1 text-xs font-semibold", chip)} data-scan-status={status}>
          <span className={cx("size-1.5 rounded-full", dot)} />
          {chipLabel}
        </span>
      </div>
      <div className="grid gap-2 sm:grid-cols-2">
        <Button variant="secondary" onClick={onManage}>
          <Settings2 className="size-4" />
          {t("scan.manage_table")}
        </Button>
        {order && (
          <Button variant="secondary" disabled={busy} onClick={onView}>
            {busy ? <Spinner size="sm" /> : <Receipt className="size-4" />}
            {t("scan.view_order_details")}
          </Button>
        )}
        {orderStatus === "PENDING" && (
          <Button disabled={busy} onClick={() => onAdvance("CONFIRMED")}>
            <Check className="size-4" />
            {t("scan.confirm_order")}
          </Button>
        )}
        {orderStatus === "CONFIRMED" && (
          <Button disabled={busy} onClick={() => onAdvance("COMPLETED")}>
            <CheckCheck className="size-4" />
            {t("scan.complete_order")}
          </Button>
        )}
      </div>
      <Button variant="ghost" className="w-full" onClick={onScanAnother}>
        <ScanLine className="size-4" />
        {t("scan.scan_another")}
      </Button>
    </section>
  );
}

function OrderCard({ order }: { order: Order }) {
  const { t } = useI18n();
  const symbol = useCurrencySymbol();
  return (
    <section className="rounded-2xl border border-slate-200 bg-white p-6 dark:border-slate-800 dark:bg-slate-900" data-scan-order={order.id}>
      <h3 className="mb-3 font-semibold">{t("scan.current_order")}</h3>
      <ul className="space-y-2 text-sm">
        {(order.order_items ?? []).map((line) => (
          <li key={line.id} className="flex justify-between gap-2">
            <span>
              {line.item_name} <span className="text-slate-400">x{line.quantity}</span>
            </span>
            <span className="tabular-nums">{formatMoney(line.line_total, symbol)}</span>
          </li>
        ))}
      </ul>
      <div className="mt-3 flex justify-between border-t border-slate-200 pt-3 font-bold dark:border-slate-700">
        <span>{t("tables.total")}</span>
        <span className="tabular-nums">{formatMoney(order.total_amount, symbol)}</span>
      </div>
    </section>
  );
}

function ScannerCard({ scanner, onPicture }: { scanner: ReturnType<typeof useCameraScanner>; onPicture: (file: File) => void }) {
  const { t } = useI18n();
  const { scanning, error } = scanner;
  return (
    <section className="rounded-2xl border border-slate-200 bg-white p-6 dark:border-slate-800 dark:bg-slate-900">
      <h2 className="mb-4 font-semibold">{t("scan.qr_scanner")}</h2>
      <div id="qr-reader-desktop" className={cx("relative mx-auto aspect-square w-full max-w-[300px] overflow-hidden rounded-2xl bg-black", !(scanning && !error) && "hidden")}>
        <video ref={scanner.videoRef} muted playsInline className="size-full object-cover" data-scan-video />
        <span className="absolute top-3 left-1/2 -translate-x-1/2 rounded-full bg-black/60 px-3 py-1 text-xs font-semibold text-white">{t("scan.scanning")}</span>
        <button type="button" onClick={scanner.stop} aria-label={t("scan.close_camera")} className="absolute top-2 right-2 rounded-full bg-black/60 p-1.5 text-white">
          <X className="size-4" />
        </button>
        <div className="pointer-events-none absolute inset-10 rounded-xl border-2 border-white/70" />
      </div>
      {error ? (
        <div className="flex flex-col items-center gap-3 py-6 text-center" data-camera-error>
          <CameraOff className="size-10 text-red-400" />
          <p className="font-semibold">{t("scan.camera_error")}</p>
          <p className="max-w-xs text-sm text-slate-500 dark:text-slate-400">{error}</p>
          <Button onClick={() => void scanner.start()}>{t("scan.try_again")}</Button>
        </div>
      ) : !scanning ? (
        <div className="flex flex-col items-center gap-3 py-6 text-center">
          <div className="grid size-16 place-items-center rounded-2xl bg-blue-50 text-blue-600 dark:bg-blue-500/15 dark:text-blue-300">
            <ScanLine className="size-8" />
          </div>
          <p className="font-semibold">{t("scan.title")}</p>
          <p className="max-w-xs text-sm text-slate-500 dark:text-slate-400">{t("scan.point_camera")}</p>
          <Button onClick={() => void scanner.start()}>
            <Camera className="size-4" />
            {t("scan.start_camera")}
          </Button>
        </div>
      ) : null}
      <div className="mt-4 border-t border-slate-100 pt-4 text-center dark:border-slate-800">
        {/* The file input lies over its label, unseen, so the chooser opens from a real click on it. */}
        <label className="relative inline-flex h-10 cursor-pointer items-center gap-2 rounded-xl px-4 text-sm font-semibold text-slate-600 hover:bg-slate-100 dark:text-slate-300 dark:hover:bg-slate-800">
          <ImageUp className="size-4" />
          {t("scan.read_picture")}
          <input type="file" accept="image/*" data-scan-picture className="absolute inset-0 cursor-pointer opacity-0"
            onChange={(event) => {
              const file = event.target.files?.[0];
              event.target.value = "";
              if (file) onPicture(file);
            }} />
        </label>
      </div>
    </section>
  );
}

function HowToScan() {
  const { t } = useI18n();
  const steps = [
    ["scan.start_camera", "scan.click_to_activate_camera"],
    ["scan.align_qr", "scan.point_at_qr"],
    ["scan.manage_table", "scan.view_orders_manage_table"],
  ];
  return (
    <section className="rounded-2xl border border-slate-200 bg-white p-6 dark:border-slate-800 dark:bg-slate-900">
      <h2 className="mb-4 font-semibold">{t("scan.how_to_scan")}</h2>
      <ol className="space-y-4">
        {steps.map(([title, line], i) => (
          <li key={title} className="flex gap-3">
            <span className="grid size-7 shrink-0 place-items-center rounded-full bg-blue-600 text-sm font-bold text-white">{i + 1}</span>
            <div>
              <p className="font-semibold">{t(title!)}</p>
              <p className="text-sm text-slate-500 dark:text-slate-400">{t(line!)}</p>
            </div>
          </li>
        ))}
      </ol>
    </section>
  );
}

/** Reads a table's code from the camera or a picture and brings up the table with its open order. */
export default function ScanPage() {
  const { t } = useI18n();
  const [table, setTable] = useState<PosTable | null>(null);
  const [order, setOrder] = useState<Order | null>(null);
  const [busy, setBusy] = useState(false);
  const [detail, setDetail] = useState<Order | null>(null);
  const [panel, setPanel] = useState<PanelTable | null>(null);
  const { ask, dialog } = useConfirmRequest();
  useHeader({ title: t("scan.title"), showBack: false });
  useEffect(() => void api.ensureMerchantProfile(), []);

  const loadOrder = useCallback(async (of: PosTable) => {
    const found = await currentOrderOf(of);
    if (found !== undefined) setOrder(found);
    return found;
  }, []);

  const onText = async (text: string) => {
    const code = readScannedCode(text);
    if ("problem" in code) {
      toastStore.show(t(code.problem === "format" ? "scan.invalid_format" : "scan.invalid_qr"), "error");
      return restart();
    }
    try {
      const found = await api.getTableByToken(code.token);
      if (!found) {
        toastStore.show(t("scan.table_not_found"), "error");
        return restart();
      }
      setTable(found);
      setOrder(null);
      scanner.stop();
      if (found.status === "ACTIVE") await loadOrder(found);
    } catch (error) {
      toastStore.show((error as Error)?.message || t("scan.error_fetching"), "error");
      restart();
    }
  };
  const scanner = useCameraScanner((text) => void onText(text));
  const restart = () => {
    scanner.stop();
    void scanner.start();
  };

  const readPicture = async (file: File) => {
    const text = await decodeQr(file).catch(() => null);
    if (text) void onText(text);
    else toastStore.show(t("scan.no_code_in_picture"), "error");
  };

  const advance = (target: OrderStatus) => {
    if (!order || !table) return;
    const shownTable = table;
    void changeOrderStatus(order, target, "scan", statusChangeDeps({
      merchantId: order.merchant_id,
      t,
      confirm: ask,
      onChanged: () => {
        if (target === "CONFIRMED") return setOrder((o) => (o ? { ...o, status: "CONFIRMED" } : o));
        setOrder(null);
        void api.getTableById(shownTable.id).then((fresh) => fresh && setTable(fresh));
      },
    }));
  };

  const viewOrder = async () => {
    if (!table) return;
    setBusy(true);
    const found = await loadOrder(table);
    setBusy(false);
    if (found) setDetail(found);
  };

  return (
    <div className="mx-auto w-full max-w-5xl p-6">
      {table ? (
        <div className="grid gap-6 md:grid-cols-2">
          <TableCard
            table={table}
            order={order}
            busy={busy}
            onManage={() => setPanel({ ...table })}
            onView={() => void viewOrder()}
            onAdvance={advance}
            onScanAnother={() => {
              setTable(null);
              setOrder(null);
              restart();
            }}
          />
          {order && <OrderCard order={order} />}
        </div>
      ) : null}
      {/* Kept mounted while a table is shown, so "Scan Another" finds its camera view at once. */}
      <div className={cx("grid gap-6 md:grid-cols-2", table && "hidden")}>
        <ScannerCard scanner={scanner} onPicture={(file) => void readPicture(file)} />
        <HowToScan />
      </div>
      <OrderDetailModal order={detail} onClose={() => setDetail(null)} onUpdated={() => table && void loadOrder(table)} />
      <TableSessionPanel
        table={panel}
        onClose={() => setPanel(null)}
        onUpdated={(changed) => {
          setTable(changed);
          if ((changed.status || "AVAILABLE") === "AVAILABLE") setOrder(null);
        }}
      />
      {dialog}
    </div>
  );
}
