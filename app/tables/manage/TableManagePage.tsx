import { useEffect, useMemo, useRef, useState } from "react";
import { AlertTriangle, FileDown, QrCode, Table2 } from "lucide-react";
import { Button, cx, getFrontUrl, interpolate, LoadingBlock, Spinner, tableLabel, useHeader, useI18n, useMerchantHeaderActions } from "../../core";
import { useFirstLoadGate, useMerchant, useTables, type TableView } from "../../data";
import { TablePreview } from "../drawing/TablePreview";
import { phonesMayNotReach } from "../model/dinerReach";
import { sectionsOf } from "../model/floorLayout";
import { compareTableNumbers, EMPTY_FORM, formOf, type TableForm } from "../model/tableForm";
import { QrDialog } from "./QrDialog";
import { saveTableSheets } from "./QrDialog";
import { TableDialog } from "./TableDialog";

export interface TableManagePageProps {
  embedded?: boolean;
  isActive?: boolean;
}

function HeaderButtons({ onAdd, onAllSheets, making }: { onAdd: () => void; onAllSheets: () => void; making: boolean }) {
  const { t } = useI18n();
  return (
    <div className="flex items-center gap-2">
      <Button variant="secondary" onClick={onAllSheets} disabled={making} data-download-all-sheets>
        {making ? <Spinner size="sm" /> : <FileDown className="size-4" />}
        {making ? t("table_manage.making_sheets") : t("table_manage.download_all_pdf")}
      </Button>
      <Button onClick={onAdd}>+ {t("common.add_button")}</Button>
    </div>
  );
}

function useHeaderButtons(active: boolean, making: boolean, onAdd: () => void, onAllSheets: () => void) {
  const { setHeaderComponent } = useMerchantHeaderActions();
  const handlers = useRef({ onAdd, onAllSheets });
  handlers.current = { onAdd, onAllSheets };
  useEffect(() => {
    if (!active) return;
    setHeaderComponent(<HeaderButtons making={making} onAdd={() => handlers.current.onAdd()} onAllSheets={() => handlers.current.onAllSheets()} />);
    return () => setHeaderComponent(null);
  }, [active, making, setHeaderComponent]);
}

/** Said where the codes would lead phones to an address they cannot open. */
function UnreachableAddressWarning() {
  const { t } = useI18n();
  const address = getFrontUrl();
  if (!phonesMayNotReach(address)) return null;
  return (
    <p role="status" data-diner-address-warning className="flex items-start gap-2 rounded-xl border border-amber-300 bg-amber-50 px-4 py-3 text-sm text-amber-900 dark:border-amber-500/40 dark:bg-amber-500/10 dark:text-amber-200">
      <AlertTriangle className="mt-0.5 size-4 shrink-0" />
      <span>{interpolate(t("table_manage.unreachable_diner_address"), { name: address || "—" })}</span>
    </p>
  );
}

function TableCard({ table, onEdit, onQr }: { table: TableView; onEdit: () => void; onQr: () => void }) {
  const { t } = useI18n();
  return (
    <div
      role="button"
      tabIndex={0}
      data-manage-card={table.table_number}
      onClick={onEdit}
      onKeyDown={(event) => event.key === "Enter" && onEdit()}
      className={cx(
        "flex cursor-pointer flex-col items-center gap-2 rounded-2xl border border-slate-200 bg-white p-4 text-center transition-shadow hover:shadow-md dark:border-slate-800 dark:bg-slate-900",
        table.is_active === false && "opacity-50",
      )}
    >
      <TablePreview shape={table.table_shape} capacity={table.capacity} size={72} occupied={table.detailedStatus === "ACTIVE"} />
      <p className="w-full truncate font-semibold" title={String(table.table_number ?? "")}>{tableLabel(t("table_manage.table_display"), String(table.table_number ?? ""))}</p>
      <p className="text-xs text-slate-500 dark:text-slate-400">{Number(table.capacity) === 1 ? t("table_manage.seat_one") : t("table_manage.seats_n").replace("{n}", String(table.capacity ?? ""))}</p>
      <Button variant="secondary" className="h-8 w-full text-xs" onClick={(event) => (event.stopPropagation(), onQr())}>
        <QrCode className="size-3.5" />
        {t("table_manage.qr_code_button")}
      </Button>
    </div>
  );
}

/** The store's tables as cards: create, edit, delete, and each table's QR code and printable sheet. */
export default function TableManagePage({ embedded = false, isActive = true }: TableManagePageProps) {
  const { t } = useI18n();
  const { merchant } = useMerchant();
  const merchantId = merchant?.id;
  const { tables, isLoading } = useTables(merchantId);
  const loaded = useFirstLoadGate({ enabled: Boolean(merchantId), isLoading, resetKey: merchantId });
  const [section, setSection] = useState("");
  const [form, setForm] = useState<TableForm | null>(null);
  const [qrTable, setQrTable] = useState<TableView | null>(null);

  const sections = useMemo(() => sectionsOf(tables), [tables]);
  const shown = useMemo(
    () => tables.filter((table) => !section || table.local === section)
      .sort((a, b) => compareTableNumbers(String(a.table_number ?? ""), String(b.table_number ?? ""))),
    [tables, section],
  );

  const [making, setMaking] = useState(false);
  const allSheets = async () => {
    const printable = shown.filter((table) => table.qr_code_token && table.is_active !== false);
    if (printable.length === 0 || making) return;
    setMaking(true);
    try {
      await saveTableSheets(merchant, printable, t("table_manage.failed_download_pdf"));
    } finally {
      setMaking(false);
    }
  };

  useHeader({ title: t("table_manage.title_page"), showBack: true, backUrl: "/settings" }, !embedded && isActive);
  useHeaderButtons(isActive, making, () => setForm(EMPTY_FORM), () => void allSheets());

  return (
    <div className="mx-auto w-full max-w-6xl space-y-5 p-6">
      <UnreachableAddressWarning />
      {sections.length >= 2 && (
        <div className="flex flex-wrap gap-2">
          {["", ...sections].map((value) => (
            <button key={value} type="button" onClick={() => setSection(value)}
              className={cx("rounded-full px-3 py-1 text-sm font-medium",
                section === value ? "bg-blue-600 text-white" : "bg-slate-100 text-slate-600 hover:bg-slate-200 dark:bg-slate-800 dark:text-slate-300")}>
              {value || t("tables.general")}
            </button>
          ))}
        </div>
      )}
      {!merchantId || !loaded ? (
        <LoadingBlock message={t("table_manage.loading_tables")} />
      ) : tables.length === 0 ? (
        <div className="flex flex-col items-center gap-3 rounded-2xl border border-dashed border-slate-300 px-6 py-14 text-center dark:border-slate-700">
          <div className="grid size-16 place-items-center rounded-2xl bg-slate-100 text-slate-400 dark:bg-slate-800">
            <Table2 className="size-8" />
          </div>
          <h3 className="text-lg font-semibold">{t("table_manage.no_tables_short")}</h3>
          <p className="max-w-xs text-sm text-slate-500 dark:text-slate-400">{t("table_manage.no_tables_start")}</p>
        </div>
      ) : (
        <div className="grid grid-cols-2 gap-4 sm:grid-cols-3 lg:grid-cols-4 xl:grid-cols-5 2xl:grid-cols-6">
          {shown.map((table) => (
            <TableCard key={table.id} table={table} onEdit={() => setForm(formOf(table))} onQr={() => setQrTable(table)} />
          ))}
        </div>
      )}
      <TableDialog form={form} sections={sections} merchantId={merchantId} onClose={() => setForm(null)} />
      <QrDialog table={qrTable} merchant={merchant} onClose={() => setQrTable(null)} />
    </div>
  );
}
