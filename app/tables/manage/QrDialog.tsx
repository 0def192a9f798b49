import { useEffect, useState } from "react";
import { Download } from "lucide-react";
import { Button, Dialog, DialogBody, DialogContent, DialogFooter, DialogHeader, DialogTitle, getFrontUrl, saveDownload, Spinner, tableLabel, toastStore, useI18n } from "../../core";
import type { Merchant, PosTable } from "../../data";
import { dinerLink } from "../model/dinerLink";
import { qrDataUrl } from "../qr/qrImage";
import { sheetsFile } from "./sheetPdf";
import { sheetStoreOf } from "./sheetStore";

/**
 * Makes and saves the printable sheets of the tables that have a token, one page each, and tells staff
 * where the file went; a failure to make it is said as `failureText`.
 */
export async function saveTableSheets(merchant: Merchant | null, tables: readonly PosTable[], failureText: string): Promise<void> {
  const printable = tables.filter((table) => table.qr_code_token);
  if (printable.length === 0) return;
  let file: { blob: Blob; fileName: string };
  try {
    file = sheetsFile(await sheetStoreOf(merchant), printable.map((table) => ({ table_number: String(table.table_number ?? ""), link: dinerLink(getFrontUrl(), table.qr_code_token) })));
  } catch (error) {
    console.error("PDF generation failed:", error);
    toastStore.show(failureText, "error");
    return;
  }
  saveDownload(file.blob, file.fileName);
}

function QrImage({ token }: { token: string }) {
  const [image, setImage] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    setImage(null);
    qrDataUrl(dinerLink(getFrontUrl(), token), { width: 400, margin: 2, level: "M" })
      .then((url) => live && setImage(url))
      .catch((error) => console.error("QR generation failed:", error));
    return () => {
      live = false;
    };
  }, [token]);
  return image ? <img src={image} alt="QR Code" className="size-40" data-manage-qr /> : <div className="size-40 animate-pulse rounded-xl bg-slate-200 dark:bg-slate-700" />;
}

export function QrDialog({ table, merchant, onClose }: { table: PosTable | null; merchant: Merchant | null; onClose: () => void }) {
  const { t } = useI18n();
  const [making, setMaking] = useState(false);
  const save = async (target: PosTable) => {
    setMaking(true);
    try {
      await saveTableSheets(merchant, [target], t("table_manage.failed_download_pdf"));
    } finally {
      setMaking(false);
    }
  };
  return (
    <Dialog open={!!table} onOpenChange={(open) => !open && onClose()}>
      <DialogContent onClose={onClose} className="max-w-sm">
        {table && (
          <>
            <DialogHeader>
              <DialogTitle>{tableLabel(t("table_manage.qr_code_title"), String(table.table_number ?? ""))}</DialogTitle>
            </DialogHeader>
            <DialogBody className="flex flex-col items-center gap-3">
              {table.qr_code_token ? <QrImage token={table.qr_code_token} /> : <div className="size-40" />}
              <p className="text-sm text-slate-500 dark:text-slate-400">{t("table_manage.scan_to_order_info")}</p>
            </DialogBody>
            <DialogFooter>
              <Button className="w-full" data-download-sheet disabled={making} onClick={() => void save(table)}>
                {making ? <Spinner size="sm" color="white" /> : <Download className="size-4" />}
                {t("table_manage.download_pdf_button")}
              </Button>
            </DialogFooter>
          </>
        )}
      </DialogContent>
    </Dialog>
  );
}
