import type { ReactNode } from "react";
import { useI18n } from "../../core/i18n/i18n";
import { Input } from "../../core/ui/Input";
import { SelectBox } from "../../core/ui/SelectBox";
import { Switch } from "../../core/ui/Toggles";
import { isUsbPort, type SystemPrinter } from "../systemPrinters";
import { CHARACTER_SETS } from "./characterSets";
import { IpAddressInput } from "./IpAddressInput";
import type { Station } from "../../data";
import { KITCHEN_LOCATIONS } from "../routing";
import type { PrinterForm } from "./printerForm";
import { stationLabel } from "./printerTexts";

export interface PrinterFieldsProps {
  form: PrinterForm;
  onChange: (changes: Partial<PrinterForm>) => void;
  systemPrinters: readonly SystemPrinter[];
  loadingSystemPrinters: boolean;
  stations: readonly Station[];
}

function Field({ label, htmlFor, className, children }: { label: string; htmlFor?: string; className?: string; children: ReactNode }) {
  return (
    <div className={className}>
      <label htmlFor={htmlFor} className="mb-1.5 block text-sm font-medium text-slate-700 dark:text-slate-300">
        {label}
      </label>
      {children}
    </div>
  );
}

function UsbDeviceField({ form, onChange, systemPrinters, loadingSystemPrinters }: PrinterFieldsProps) {
  const { t } = useI18n();
  if (systemPrinters.length > 0) {
    const options = systemPrinters.map((p) => ({ value: p.name, label: isUsbPort(p) ? `${p.name} (USB)` : p.name }));
    return (
      <SelectBox
        id="printer-usb"
        options={options}
        value={form.usb_system_name}
        onChange={(usb_system_name) => onChange({ usb_system_name })}
        placeholder={t("printer.select_usb_placeholder")}
      />
    );
  }
  return (
    <Input
      id="printer-usb"
      value={form.usb_system_name}
      onChange={(e) => onChange({ usb_system_name: e.target.value })}
      disabled={loadingSystemPrinters}
      placeholder={t(loadingSystemPrinters ? "printer.loading_system_printers" : "printer.placeholder_usb_manual")}
    />
  );
}

/** Which station's tickets a kitchen printer takes, once the store has stations. */
function StationField({ form, onChange, stations }: PrinterFieldsProps) {
  const { t } = useI18n();
  if (!KITCHEN_LOCATIONS.includes(form.location) || (stations.length === 0 && !form.station_id)) return null;
  const options = [{ value: "", label: t("stations.all_stations") }, ...stations.map((s) => ({ value: s.id, label: s.name }))];
  return (
    <Field label={t("stations.label")}>
      <SelectBox id="printer-station" options={options} value={form.station_id} onChange={(station_id) => onChange({ station_id })} />
    </Field>
  );
}

export function PrinterFields(props: PrinterFieldsProps) {
  const { t } = useI18n();
  const { form, onChange } = props;
  const locations = [
    { value: "FRONT", label: t("printer.front_desk") },
    { value: "KITCHEN", label: t("printer.kitchen") },
  ];
  // A station set up elsewhere (BAR, DESSERT) stays visible and kept until staff pick another.
  if (form.location && !locations.some((l) => l.value === form.location)) {
    locations.push({ value: form.location, label: stationLabel(form.location, t) });
  }
  const connections = [
    { value: "NETWORK", label: t("printer.network_wifi") },
    { value: "USB", label: t("printer.connection_usb") },
  ];
  return (
    <div className="space-y-4">
      <Field label={t("printer.name_label")} htmlFor="printer-name">
        <Input id="printer-name" value={form.name} onChange={(e) => onChange({ name: e.target.value })} placeholder={t("printer.placeholder_name")} />
      </Field>
      <div className="grid grid-cols-2 gap-3">
        <Field label={t("printer.location_label")} htmlFor="printer-location">
          <SelectBox id="printer-location" options={locations} value={form.location} onChange={(location) => onChange({ location })} />
        </Field>
        <Field label={t("printer.connection_label")} htmlFor="printer-connection">
          <SelectBox
            id="printer-connection"
            options={connections}
            value={form.connection_type}
            onChange={(connection_type) => onChange({ connection_type })}
          />
        </Field>
      </div>
      <StationField {...props} />
      {form.connection_type === "USB" ? (
        <Field label={t("printer.usb_device_label")} htmlFor="printer-usb">
          <UsbDeviceField {...props} />
        </Field>
      ) : (
        <div className="grid grid-cols-3 gap-3">
          <Field label={t("printer.ip_label")} htmlFor="printer-ip" className="col-span-2">
            <IpAddressInput id="printer-ip" value={form.ip_address} onChange={(ip_address) => onChange({ ip_address })} />
          </Field>
          <Field label={t("printer.port_label")} htmlFor="printer-port">
            <Input id="printer-port" value={form.port} onChange={(e) => onChange({ port: e.target.value })} placeholder={t("printer.placeholder_port")} />
          </Field>
        </div>
      )}
      <Field label={t("printer.character_set_label")} htmlFor="printer-charset">
        <SelectBox
          id="printer-charset"
          options={CHARACTER_SETS}
          value={form.character_set}
          onChange={(character_set) => onChange({ character_set })}
        />
      </Field>
      <div className="flex items-center justify-between gap-4 rounded-xl border border-slate-200 p-3.5 dark:border-slate-700">
        <div>
          <p className="text-sm font-medium">{t("printer.auto_print_label")}</p>
          <p className="text-xs text-slate-500 dark:text-slate-400">{t("printer.auto_print_desc")}</p>
        </div>
        <Switch
          checked={form.is_auto_print}
          onCheckedChange={(is_auto_print) => onChange({ is_auto_print })}
          ariaLabel={t("printer.auto_print_label")}
        />
      </div>
      <div className="flex items-center justify-between gap-4 rounded-xl border border-slate-200 p-3.5 dark:border-slate-700">
        <div>
          <p className="text-sm font-medium">{t("printer.opens_drawer_label")}</p>
          <p className="text-xs text-slate-500 dark:text-slate-400">{t("printer.opens_drawer_desc")}</p>
        </div>
        <Switch
          checked={form.opens_cash_drawer}
          onCheckedChange={(opens_cash_drawer) => onChange({ opens_cash_drawer })}
          ariaLabel={t("printer.opens_drawer_label")}
        />
      </div>
    </div>
  );
}
