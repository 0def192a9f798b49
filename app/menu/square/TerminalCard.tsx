import { useState } from "react";
import { RefreshCw } from "lucide-react";
import { Button, Input, SelectBox, Spinner, Switch, interpolate, toastStore, useI18n } from "../../core";
import { api } from "../../data";
import { errorText } from "./squareModel";

interface Device {
  id: string;
  name: string;
}

function useDevices() {
  const { t } = useI18n();
  const [devices, setDevices] = useState<Device[]>([]);
  const [loading, setLoading] = useState(false);
  const load = async (): Promise<Device[]> => {
    setLoading(true);
    try {
      const { data, error } = (await api.listSquareDevices()) as { data?: { devices?: { id: string; name?: string }[] }; error?: unknown };
      if (error !== undefined) {
        toastStore.show(interpolate(t("square.operation_failed"), { error: errorText(error) }), "error");
        return [];
      }
      const list = (data?.devices ?? []).map((d) => ({ id: d.id, name: d.name || d.id }));
      setDevices(list);
      return list;
    } catch {
      toastStore.show(t("square.failed_load_devices"), "error");
      return [];
    } finally {
      setLoading(false);
    }
  };
  return { devices, loading, load };
}

/** The Square Terminal used for card payments at checkout: chosen from the seller's devices or typed in. */
export function TerminalCard({ deviceId, onSaved }: { deviceId: string; onSaved: (id: string) => void }) {
  const { t } = useI18n();
  const { devices, loading, load } = useDevices();
  const [manual, setManual] = useState(false);
  const [typed, setTyped] = useState("");
  const [chosen, setChosen] = useState(deviceId);
  const [saving, setSaving] = useState(false);
  const value = manual ? typed.trim() : chosen;

  const save = async () => {
    if (!value) {
      toastStore.show(t("square.select_device_id"), "warning");
      return;
    }
    setSaving(true);
    try {
      const answer = (await api.saveSquareDeviceId(value)) as { error?: unknown };
      if (answer.error !== undefined) toastStore.show(interpolate(t("square.operation_failed"), { error: errorText(answer.error) }), "error");
      else {
        onSaved(value);
        toastStore.show(t("square.device_saved"), "success");
      }
    } catch {
      toastStore.show(t("square.failed_save_device"), "error");
    } finally {
      setSaving(false);
    }
  };

  const switchManual = (on: boolean) => {
    setManual(on);
    if (!on && devices[0]) setChosen(devices[0].id);
  };

  return (
    <section data-square-terminal className="space-y-4 rounded-2xl border border-slate-200 bg-white p-5 dark:border-slate-800 dark:bg-slate-900">
      <div className="flex items-start justify-between gap-3">
        <div>
          <h2 className="font-semibold">{t("square.terminal_device_title")}</h2>
          <p className="text-sm text-slate-500 dark:text-slate-400">{t("square.terminal_device_desc")}</p>
        </div>
        <Button variant="secondary" data-devices-refresh disabled={loading} onClick={() => void load()}>
          <RefreshCw className="size-4" />
          {loading ? t("common.loading") : t("square.refresh_button")}
        </Button>
      </div>
      {deviceId && <p data-current-device className="text-sm font-medium text-green-600 dark:text-green-400">Current: {deviceId}</p>}
      <label className="flex items-center gap-3 text-sm">
        <Switch checked={manual} onCheckedChange={switchManual} ariaLabel={t("square.manual_input_label")} />
        {t("square.manual_input_label")}
      </label>
      {manual ? (
        <Input data-device-manual value={typed} placeholder={t("square.placeholder_device_id")} onChange={(e) => setTyped(e.target.value)} />
      ) : loading ? (
        <Spinner />
      ) : devices.length === 0 ? (
        <p className="text-sm text-slate-500 dark:text-slate-400">{t("square.no_devices_found")}</p>
      ) : (
        <SelectBox id="square-device" value={chosen} onChange={setChosen}
          options={[{ value: "", label: t("square.select_device_placeholder") }, ...devices.map((d) => ({ value: d.id, label: d.name }))]} />
      )}
      <Button data-device-save disabled={saving || !(manual ? typed : chosen)} onClick={() => void save()}>
        {saving && <Spinner size="sm" color="white" />}
        {saving ? t("common.saving") : t("square.save_device_button")}
      </Button>
    </section>
  );
}
