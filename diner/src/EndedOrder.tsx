import { useMemo } from "react";
import { localeMoneyFormat } from "../../shared/money";
import { menuNames, type Texts } from "./i18n";
import { OrderPanel } from "./OrderPanel";
import type { DinerOrder, DinerTable } from "./types";
import { primaryButton } from "./ui/buttons";

/** A session that ended: its order as it ended (a cancellation with the store's message). */
export function EndedOrder({ order, table, language, t, again }: { order: DinerOrder; table: DinerTable; language: string; t: Texts; again: { label: string; run: () => void } }) {
  const money = useMemo(() => localeMoneyFormat(language, table.merchant.currency_code), [language, table.merchant.currency_code]);
  const names = useMemo(() => menuNames(table.menu, language), [table.menu, language]);
  return (
    <main className="mx-auto flex min-h-dvh max-w-xl flex-col gap-4 py-4">
      <OrderPanel order={order} t={t} money={money} names={names} />
      <p role="status" className="px-6 text-center">{t("session_ended")}</p>
      <button type="button" className={`${primaryButton} mx-auto max-w-xs`} onClick={again.run}>{again.label}</button>
    </main>
  );
}
