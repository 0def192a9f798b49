import { useState } from "react";
import { Sliders } from "lucide-react";
import { LoadingBlock, useCurrencySymbol, useHeader, useI18n } from "../../core";
import { useFirstLoadGate, useMerchant, useModifierGroups, type ModifierGroup } from "../../data";
import { formatMoney } from "../../../shared/money";
import { GroupDialog } from "./GroupDialog";
import { useHeaderAdd } from "./HeaderAdd";
import { groupFormOf, newGroupForm, type GroupForm } from "./model/groupForm";

export interface ModifierManagePageProps {
  embedded?: boolean;
  isActive?: boolean;
}

const SHOWN_OPTIONS = 5;

function GroupCard({ group, onOpen }: { group: ModifierGroup; onOpen: () => void }) {
  const { t } = useI18n();
  const symbol = useCurrencySymbol();
  const options = group.modifier_options ?? [];
  return (
    <div role="button" tabIndex={0} onClick={onOpen} onKeyDown={(e) => e.key === "Enter" && onOpen()} data-group-card={group.name}
      className="cursor-pointer space-y-3 rounded-2xl border border-slate-200 bg-white p-4 hover:shadow-md dark:border-slate-800 dark:bg-slate-900">
      <div className="flex flex-wrap items-center gap-2">
        <span className="font-semibold">{group.name}</span>
        {group.is_required && <span className="rounded-full bg-red-100 px-2 py-0.5 text-xs font-medium text-red-700 dark:bg-red-500/15 dark:text-red-300">{t("modifier.required")}</span>}
        <span className="rounded-full bg-slate-100 px-2 py-0.5 text-xs font-medium text-slate-600 dark:bg-slate-800 dark:text-slate-300">{t(group.selection_type === "single" ? "modifier.badge_single" : "modifier.badge_multi")}</span>
      </div>
      <div className="flex flex-wrap gap-1.5">
        {options.length === 0 && <span className="text-sm text-slate-600 dark:text-slate-400">{t("modifier.no_options")}</span>}
        {options.slice(0, SHOWN_OPTIONS).map((option) => (
          <span key={option.id} className="rounded-lg bg-slate-50 px-2 py-1 text-xs dark:bg-slate-800">
            {option.name}{Number(option.price_adjustment ?? 0) > 0 && ` +${formatMoney(option.price_adjustment, symbol)}`}
          </span>
        ))}
        {options.length > SHOWN_OPTIONS && <span className="px-1 py-1 text-xs text-slate-600 dark:text-slate-400">{t("modifier.n_more").replace("{n}", String(options.length - SHOWN_OPTIONS))}</span>}
      </div>
    </div>
  );
}

/** The store's modifier groups with their options, prices and selection rules. */
export default function ModifierManagePage({ embedded = false, isActive = true }: ModifierManagePageProps) {
  const { t } = useI18n();
  const { merchant } = useMerchant();
  const { modifierGroups, isLoading } = useModifierGroups(merchant?.id);
  const loaded = useFirstLoadGate({ enabled: Boolean(merchant?.id), isLoading, resetKey: merchant?.id });
  const [form, setForm] = useState<GroupForm | null>(null);

  useHeader({ title: t("modifier.title_page"), showBack: true, backUrl: "/settings" }, !embedded && isActive);
  useHeaderAdd(isActive, () => setForm(newGroupForm()));

  return (
    <div className="mx-auto w-full max-w-5xl p-6" data-page="modifier-manage">
      {!merchant || !loaded ? (
        <LoadingBlock message={t("modifier.loading_modifiers")} />
      ) : modifierGroups.length === 0 ? (
        <div className="flex flex-col items-center gap-3 rounded-2xl border border-dashed border-slate-300 px-6 py-14 text-center dark:border-slate-700">
          <Sliders className="size-10 text-slate-400" />
          <h3 className="text-lg font-semibold">{t("modifier.no_modifiers")}</h3>
          <p className="text-sm text-slate-500 dark:text-slate-400">{t("modifier.no_modifiers_desc")}</p>
        </div>
      ) : (
        <div className="grid gap-3 md:grid-cols-2">
          {modifierGroups.map((group) => <GroupCard key={group.id} group={group} onOpen={() => setForm(groupFormOf(group))} />)}
        </div>
      )}
      <GroupDialog form={form} merchant={merchant} place="page" onClose={() => setForm(null)} />
    </div>
  );
}
