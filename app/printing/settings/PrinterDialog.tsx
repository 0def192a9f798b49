import { useEffect, useState } from "react";
import { Printer as PrinterIcon } from "lucide-react";
import { api, type Station } from "../../data";
import { interpolate, useI18n } from "../../core/i18n/i18n";
import { Button } from "../../core/ui/Button";
import { ConfirmDialog } from "../../core/ui/ConfirmDialog";
import { Dialog, DialogBody, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "../../core/ui/Dialog";
import { Spinner } from "../../core/ui/Loading";
import { printKitchenTicket } from "../kitchenTicket";
import { getSystemPrinterDetails, type SystemPrinter } from "../systemPrinters";
import type { Printer } from "../types";
import { PrinterFields } from "./PrinterFields";
import { formFromPrinter, NEW_PRINTER_FORM, recordFromForm, TEST_ORDER, testBlocker, type PrinterForm } from "./printerForm";

/** An open dialog: `printer` is the record being edited, null for a new one. */
export interface EditSession {
  printer: Printer | null;
}

export interface PrinterDialogProps {
  session: EditSession | null;
  merchantId: string | null | undefined;
  stations: readonly Station[];
  onClose: () => void;
}

const toast = (message: string, type: "success" | "error") => window.showToast?.(message, type);
const invalidatePrinters = () => window.dispatchEvent(new Event("invalidate-printers"));

function useSystemPrinters(session: EditSession | null) {
  const [printers, setPrinters] = useState<SystemPrinter[]>([]);
  const [loading, setLoading] = useState(false);
  useEffect(() => {
    if (!session) return;
    let current = true;
    setLoading(true);
    void getSystemPrinterDetails().then((list) => {
      if (!current) return;
      setPrinters(list);
      setLoading(false);
    });
    return () => {
      current = false;
    };
  }, [session]);
  return { printers, loading };
}

export function PrinterDialog({ session, merchantId, stations, onClose }: PrinterDialogProps) {
  const { t } = useI18n();
  const [form, setForm] = useState<PrinterForm>(NEW_PRINTER_FORM);
  const [saving, setSaving] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const [testing, setTesting] = useState(false);
  const [confirmingDelete, setConfirmingDelete] = useState(false);
  const system = useSystemPrinters(session);
  const editing = session?.printer ?? null;

  useEffect(() => {
    if (session) setForm(formFromPrinter(session.printer));
    else setConfirmingDelete(false);
  }, [session]);

  const save = async () => {
    if (!merchantId) return;
    if (!form.name.trim()) return toast(t("printer.name_required"), "error");
    setSaving(true);
    const record = recordFromForm(form, merchantId, new Date());
    const { error } = editing ? await api.updatePrinter(editing.id, record) : await api.createPrinter(record);
    setSaving(false);
    if (error) {
      console.error("Save error:", error);
      return toast(t("printer.failed_save"), "error");
    }
    toast(t("printer.saved"), "success");
    onClose();
    invalidatePrinters();
  };

  const remove = async () => {
    if (!editing) return;
    setDeleting(true);
    const { error } = await api.deletePrinter(editing.id);
    setDeleting(false);
    if (error) {
      console.error("Delete error:", error);
      return toast(t("printer.failed_delete"), "error");
    }
    toast(t("printer.deleted"), "success");
    setConfirmingDelete(false);
    onClose();
    invalidatePrinters();
  };

  const test = async () => {
    const blocker = testBlocker(form);
    if (blocker) return toast(t(blocker), "error");
    setTesting(true);
    const result = await printKitchenTicket(TEST_ORDER, { printer: form });
    setTesting(false);
    if (result.success) return toast(t("printer.test_sent"), "success");
    console.error("Print error:", result.error);
    toast(interpolate(t("printer.print_failed"), { error: result.error ?? "" }), "error");
  };

  return (
    <>
      <Dialog open={session !== null} onOpenChange={(open) => !open && onClose()} dismissible={!saving && !deleting}>
        <DialogContent onClose={onClose}>
          <DialogHeader>
            <DialogTitle>{t(editing ? "printer.edit_printer" : "printer.new_printer")}</DialogTitle>
          </DialogHeader>
          <DialogBody className="space-y-4">
            <PrinterFields
              form={form}
              onChange={(changes) => setForm((f) => ({ ...f, ...changes }))}
              systemPrinters={system.printers}
              loadingSystemPrinters={system.loading}
              stations={stations}
            />
            <Button variant="secondary" className="w-full" onClick={() => void test()} disabled={testing}>
              <PrinterIcon className="size-4" />
              {t("printer.test_button")}
            </Button>
            {editing && (
              <button
                type="button"
                onClick={() => setConfirmingDelete(true)}
                className="w-full py-1 text-sm font-medium text-red-600 hover:text-red-700 dark:text-red-400"
              >
                {t("printer.delete_printer")}
              </button>
            )}
          </DialogBody>
          <DialogFooter>
            <Button className="w-full" onClick={() => void save()} disabled={saving} aria-label={t("common.save")}>
              {saving ? <Spinner size="sm" color="white" /> : t("common.save")}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
      <ConfirmDialog
        open={confirmingDelete}
        onOpenChange={setConfirmingDelete}
        title={t("printer.delete_confirm_title")}
        description={interpolate(t("printer.delete_confirm_description"), { name: editing?.name ?? "" })}
        confirmText={t("common.delete")}
        cancelText={t("common.cancel")}
        variant="danger"
        isLoading={deleting}
        onConfirm={() => void remove()}
      />
    </>
  );
}
