import { useEffect, useRef, useState } from "react";
import { Link2, RefreshCw } from "lucide-react";
import { Button, dateFormat, Input, SelectBox, Spinner, Switch, interpolate, toastStore, useI18n } from "../../core";
import { api } from "../../data";
import { errorText } from "./squareModel";
import { usePairing, type PairingCode, type PairingPhase } from "./usePairing";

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

/** The code the seller types into the Terminal, with its expiry, while Square waits for it. */
function PairingPanel({ phase, code, onRestart, onCancel }: { phase: PairingPhase; code: PairingCode | null; onRestart: () => void; onCancel: () => void }) {
  const { t, lang } = useI18n();
  const panel = useRef<HTMLDivElement>(null);
  // The code is what the seller needs next; bring it into view.
  useEffect(() => panel.current?.scrollIntoView?.({ block: "center" }), [phase]);
  if (phase === "starting") return <Spinner />;
  const until = code?.pairBy ? dateFormat(lang, { hour: "2-digit", minute: "2-digit" }).format(new Date(code.pairBy)) : "";
  return (
    <div ref={panel} data-pairing={phase} className="space-y-3 rounded-xl border border-dashed border-slate-300 bg-slate-50 p-4 text-center dark:border-slate-700 dark:bg-slate-800/60">
      {phase === "expired" ? (
        <p className="text-sm text-amber-700 dark:text-amber-400">{t("square.pairing_expired")}</p>
      ) : (
        <>
          <p className="text-sm text-slate-600 dark:text-slate-300">{t("square.pairing_hint")}</p>
          <p data-pairing-code className="font-mono text-4xl font-bold tracking-[0.3em]">{code?.code}</p>
          {until && <p data-pairing-expiry className="text-xs text-slate-500 dark:text-slate-400">{interpolate(t("square.pairing_valid_until"), { time: until })}</p>}
          <p className="flex items-center justify-center gap-2 text-sm text-slate-500 dark:text-slate-400"><Spinner size="sm" />{t("square.pairing_waiting")}</p>
        </>
      )}
      <div className="flex justify-center gap-3">
        {phase === "expired" && <Button data-pairing-restart onClick={onRestart}>{t("square.pair_button")}</Button>}
        <Button variant="secondary" data-pairing-cancel onClick={onCancel}>{t("common.cancel")}</Button>
      </div>
    </div>
  );
}

/** The Square Terminal used for card payments at checkout: paired by a code, chosen from the seller's paired
 * Terminals or typed in. */
export function TerminalCard({ deviceId, onSaved }: { deviceId: string; onSaved: (id: string) => void }) {
  const { t } = useI18n();
  const { devices, loading, load } = useDevices();
  const pairing = usePairing(onSaved);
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
        <div className="flex gap-2">
          <Button data-pair-terminal disabled={pairing.phase !== "idle"} onClick={() => void pairing.start()}>
            <Link2 className="size-4" />
            {t("square.pair_button")}
          </Button>
          <Button variant="secondary" data-devices-refresh disabled={loading} onClick={() => void load()}>
            <RefreshCw className="size-4" />
            {loading ? t("common.loading") : t("square.refresh_button")}
          </Button>
        </div>
      </div>
      {pairing.phase !== "idle" && (
        <PairingPanel phase={pairing.phase} code={pairing.code} onRestart={() => void pairing.start()} onCancel={pairing.cancel} />
      )}
      {deviceId && <p data-current-device className="text-sm font-medium text-green-600 dark:text-green-400">{t("square.current_device_label")} {deviceId}</p>}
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
