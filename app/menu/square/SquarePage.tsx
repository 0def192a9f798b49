import { useState } from "react";
import { Check, Copy, Smartphone } from "lucide-react";
import { Button, ConfirmDialog, cx, formatStoreTime, interpolate, LoadingBlock, Spinner, SquareGlyph, toastStore, useHeader, useI18n, useStoreZone } from "../../core";
import { TerminalCard } from "./TerminalCard";
import type { SyncStats } from "./squareModel";
import { useSquare } from "./useSquare";

export interface SquarePageProps {
  embedded?: boolean;
  isActive?: boolean;
}

const card = "rounded-2xl border border-slate-200 bg-white p-5 dark:border-slate-800 dark:bg-slate-900";

function Mark({ large = false }: { large?: boolean }) {
  return (
    <div className={cx("grid place-items-center rounded-2xl bg-slate-900 text-white dark:bg-slate-700", large ? "size-16" : "size-12")}>
      <SquareGlyph className={large ? "size-9" : "size-7"} />
    </div>
  );
}

/** The authorisation address with a copy button, for a computer where no browser opened by itself. */
function AuthorisationAddress({ url }: { url: string }) {
  const { t } = useI18n();
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(url);
      toastStore.show(t("common.copied"), "success");
    } catch (error) {
      console.warn("Copying the Square address failed:", error);
      toastStore.show(t("square.copy_address_failed"), "warning");
    }
  };
  return (
    <div data-square-address className="w-full max-w-lg space-y-2 rounded-xl border border-slate-200 bg-slate-50 p-3 text-left dark:border-slate-700 dark:bg-slate-800/60">
      <p className="text-sm text-slate-600 dark:text-slate-300">{t("square.open_address_hint")}</p>
      <div className="flex gap-2">
        <input readOnly value={url} onFocus={(event) => event.currentTarget.select()} aria-label={t("square.connect_button")}
          className="h-9 min-w-0 flex-1 rounded-lg border border-slate-200 bg-white px-2 font-mono text-xs dark:border-slate-600 dark:bg-slate-900" />
        <Button variant="secondary" className="h-9" data-copy-square-address onClick={() => void copy()}>
          <Copy className="size-4" />
          {t("common.copy_button")}
        </Button>
      </div>
    </div>
  );
}

function NotConnected({ connecting, authorisationUrl, onConnect }: { connecting: boolean; authorisationUrl: string; onConnect: () => void }) {
  const { t } = useI18n();
  return (
    <section data-square-state="disconnected" className={cx(card, "flex flex-col items-center gap-4 py-10 text-center")}>
      <Mark large />
      <h2 className="text-xl font-semibold">{t("square.connect_title")}</h2>
      <p className="max-w-md text-sm text-slate-500 dark:text-slate-400">{t("square.connect_desc")}</p>
      <ul className="space-y-2 text-left text-sm">
        {["square.feature_categories", "square.feature_modifiers", "square.feature_items"].map((key) => (
          <li key={key} className="flex items-center gap-2"><Check className="size-4 text-green-600" />{t(key)}</li>
        ))}
      </ul>
      <Button data-square-connect disabled={connecting} onClick={onConnect}>
        {connecting && <Spinner size="sm" color="white" />}
        {connecting ? t("square.connecting_button") : t("square.connect_button")}
      </Button>
      {authorisationUrl && <AuthorisationAddress url={authorisationUrl} />}
    </section>
  );
}

function Tile({ label, value, name }: { label: string; value: string; name: string }) {
  return (
    <div data-stat={name} className="rounded-xl bg-slate-50 p-3 dark:bg-slate-800/60">
      <p className="text-xs text-slate-500 dark:text-slate-400">{label}</p>
      <p className="mt-1 text-lg font-semibold">{value}</p>
    </div>
  );
}

interface AccountCardProps {
  sellerId: string;
  stats: SyncStats;
  unpriced: string[];
  importing: boolean;
  onImport: () => void;
  onDisconnect: () => void;
}

function AccountCard(props: AccountCardProps) {
  const { t, lang } = useI18n();
  const { sellerId, stats, unpriced, importing, onImport, onDisconnect } = props;
  const zone = useStoreZone();
  const last = stats.lastSyncTime ? formatStoreTime(stats.lastSyncTime, "datetime", lang, zone) : "Never";
  return (
    <section data-square-state="connected" className={cx(card, "space-y-4")}>
      <div className="flex items-center gap-4">
        <Mark />
        <div className="flex-1">
          <h2 className="font-semibold">{t("square.title_page")}</h2>
          <p data-seller-id className="text-sm text-slate-500 dark:text-slate-400">Merchant ID: {sellerId}</p>
        </div>
        <span className="flex items-center gap-2 text-sm font-medium text-green-600 dark:text-green-400">
          <span className="size-2.5 rounded-full bg-green-500" />{t("square.connected_status")}
        </span>
      </div>
      <div className="grid grid-cols-2 gap-3 sm:grid-cols-4">
        <Tile name="categories" label={t("square.categories_label")} value={String(stats.categoriesSynced)} />
        <Tile name="modifiers" label={t("square.modifiers_label")} value={String(stats.modifiersSynced)} />
        <Tile name="items" label={t("square.items_label")} value={String(stats.itemsSynced)} />
        <Tile name="last" label={t("square.last_sync_label")} value={last} />
      </div>
      <p className="text-sm text-slate-500 dark:text-slate-400">{t("square.import_note")}</p>
      {unpriced.length > 0 && (
        <p data-unpriced-note className="rounded-xl bg-amber-50 p-3 text-sm text-amber-800 dark:bg-amber-900/30 dark:text-amber-300">
          {interpolate(t("square.unpriced_items"), { items: unpriced.join(", ") })}
        </p>
      )}
      <div className="flex flex-wrap gap-3">
        <Button data-square-import disabled={importing} onClick={onImport}>
          {importing && <Spinner size="sm" color="white" />}
          {importing ? t("square.importing_button") : t("square.import_button")}
        </Button>
        <Button variant="danger" data-square-disconnect onClick={onDisconnect}>{t("square.disconnect_button")}</Button>
      </div>
    </section>
  );
}

function TapToPayCard() {
  const { t } = useI18n();
  return (
    <section className={cx(card, "space-y-3")}>
      <h2 className="font-semibold">{t("square.tap_to_pay_title")}</h2>
      <p className="text-sm text-slate-500 dark:text-slate-400">{t("square.tap_to_pay_desc")}</p>
      <p className="text-sm text-slate-500 dark:text-slate-400">Tap to Pay via Square Reader SDK is only supported on mobile devices using the Vorel app.</p>
      <Button variant="secondary" disabled><Smartphone className="size-4" />Tap to Pay (Mobile Only)</Button>
    </section>
  );
}

/** The link to a Square seller account: connect, import the catalogue, choose the terminal, disconnect. */
export default function SquarePage({ embedded = false, isActive = true }: SquarePageProps) {
  const { t } = useI18n();
  const square = useSquare();
  const [confirming, setConfirming] = useState(false);
  const [disconnecting, setDisconnecting] = useState(false);
  useHeader({ title: t("settings.square_pos"), showBack: true, backUrl: "/settings" }, !embedded && isActive);

  const confirmDisconnect = async () => {
    setDisconnecting(true);
    if (await square.disconnect()) setConfirming(false);
    setDisconnecting(false);
  };

  if (square.loading) return <LoadingBlock message={t("square.loading_settings")} />;
  return (
    <div data-square-page className="mx-auto w-full max-w-4xl space-y-5 p-6">
      {!square.link.connected ? (
        <NotConnected connecting={square.connecting} authorisationUrl={square.authorisationUrl} onConnect={() => void square.connect()} />
      ) : (
        <>
          <AccountCard sellerId={square.link.sellerId} stats={square.stats} unpriced={square.unpriced} importing={square.importing}
            onImport={() => void square.runImport()} onDisconnect={() => setConfirming(true)} />
          <TapToPayCard />
          <TerminalCard deviceId={square.link.deviceId} onSaved={square.deviceSaved} />
        </>
      )}
      <ConfirmDialog open={confirming} onOpenChange={setConfirming} variant="danger" isLoading={disconnecting}
        title={t("square.disconnect_confirm_title")} description={t("square.disconnect_confirm_desc")} onConfirm={() => void confirmDisconnect()} />
    </div>
  );
}
