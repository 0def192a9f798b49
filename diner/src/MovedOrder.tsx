import { useMemo } from "react";
import { localeMoneyFormat } from "../../shared/money";
import { menuNames, type Texts } from "./i18n";
import { OrderPanel } from "./OrderPanel";
import type { DinerOrder, DinerTable } from "./types";
import type { MovedTable } from "./useTableSession";

/** The party moved to another table, or its bill joined that table's: the order, still live, and where to order from now. */
export function MovedOrder({ order, table, movedTo, live, language, t }: {
  order: DinerOrder | null; table: DinerTable; movedTo: MovedTable; live: boolean; language: string; t: Texts;
}) {
  const money = useMemo(() => localeMoneyFormat(language, table.merchant.currency_code), [language, table.merchant.currency_code]);
  const names = useMemo(() => menuNames(table.menu, language), [table.menu, language]);
  const name = movedTo.display_name || movedTo.table_number;
  return (
    <main className="mx-auto flex min-h-dvh max-w-xl flex-col gap-4 py-4" data-moved-to={movedTo.table_number} data-merged={movedTo.merged || undefined}>
      <header className="px-3">
        <h1 className="truncate text-lg font-bold">{table.merchant.name}</h1>
        <p className="text-sm text-stone-500 dark:text-stone-400">
          {t("table", { name })}
          {!live && <span className="ml-2 text-xs">· {t("live_off")}</span>}
        </p>
      </header>
      <p role="status" className="mx-3 rounded-xl bg-orange-50 px-4 py-3 text-orange-900 dark:bg-orange-500/15 dark:text-orange-200">
        {t(movedTo.merged ? "table_merged" : "table_moved", { name })}
      </p>
      {order && <OrderPanel order={order} t={t} money={money} names={names} />}
    </main>
  );
}
